# The terminal backend of the window layer (ncursesw) and its pure parts.
target_sources(glean_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_colours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_display.cpp
)
