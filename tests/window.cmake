glean_test(window_tests
  ${CMAKE_CURRENT_LIST_DIR}/windows_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  LIBS glean_window glean_process)
