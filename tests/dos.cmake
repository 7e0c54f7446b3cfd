# tests: the DOS edge and the node record
glean_test(dos_tests
  ${CMAKE_CURRENT_LIST_DIR}/dos_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_config_test.cpp
  LIBS glean_record glean_dos)
