# The terminal backend's pure parts: key decoding, colours, glyphs.
glean_test(terminal_tests
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_colours_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glyphs_test.cpp
  LIBS glean_window)
target_include_directories(terminal_tests PRIVATE ${CURSES_INCLUDE_DIRS})
