# tests: gleantop (the transfer store, the leader boards, the bulletin)
glean_test(top_tests
  ${CMAKE_CURRENT_LIST_DIR}/top/import_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/boards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/store_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/schema_upgrade_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/store_recognition_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/bulletin_files_test.cpp
  LIBS glean_top)
target_compile_definitions(top_tests PRIVATE GLEAN_TEST_VERSION="${PROJECT_VERSION}")

# The real gleantop of this build: many imports at once, imports killed.
glean_test(top_process_tests
  ${CMAKE_CURRENT_LIST_DIR}/top/concurrency_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/top/limits_test.cpp
  LIBS glean_top)
add_dependencies(top_process_tests gleantop)
