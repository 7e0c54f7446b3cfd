# tests: the log rules, then the processor
glean_test(log_rules_tests
  ${CMAKE_CURRENT_LIST_DIR}/classify_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caller_lines_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfers_test.cpp
  LIBS glean_log_rules)

glean_test(processor_tests
  ${CMAKE_CURRENT_LIST_DIR}/detail_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_echo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
  LIBS glean_processor)
