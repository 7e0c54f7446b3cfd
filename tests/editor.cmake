# tests: the data-entry form and the configuration editor
glean_test(form_tests
  ${CMAKE_CURRENT_LIST_DIR}/form_test.cpp
  LIBS glean_window)

glean_test(editor_tests
  ${CMAKE_CURRENT_LIST_DIR}/editor_start_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_form_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_checks_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_colour_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_save_test.cpp
  LIBS glean_editor)
# The no-terminal test runs the program itself.
add_dependencies(editor_tests gleanset)
