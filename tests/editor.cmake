# tests: the data-entry form and the configuration editor
glean_test(form_tests
  ${CMAKE_CURRENT_LIST_DIR}/form_test.cpp
  LIBS glean_common)
