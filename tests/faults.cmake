# Hardening: the fuzz targets' corpora as tests, fault tests, concurrency, and
# the install test.
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/replay.cmake)

# Faults: full devices, read-only files and directories, unmapped drives,
# logs that are directories, for both programs in-process.
glean_test(fault_tests
  ${CMAKE_CURRENT_LIST_DIR}/faults/processor_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/faults/editor_faults_test.cpp
  LIBS glean_processor glean_editor)

# The real gleanrol of this build: signals in the middle of a run, and many
# nodes appending to one import file at once.
glean_test(fault_process_tests
  ${CMAKE_CURRENT_LIST_DIR}/faults/signal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/faults/concurrency_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/faults/limits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/faults/log_fstat_test.cpp
  LIBS glean_record glean_dos)
add_dependencies(fault_process_tests gleanrol gleantop)
# Preloaded into one run to hold it inside its import file's opening.
add_library(glean_import_race MODULE ${CMAKE_CURRENT_LIST_DIR}/faults/import_race.cpp)
target_link_libraries(glean_import_race PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(fault_process_tests PRIVATE IMPORT_RACE_PATH="$<TARGET_FILE:glean_import_race>")
add_dependencies(fault_process_tests glean_import_race)
# Preloaded into runs of both log readers: fstat of the activity log fails.
add_library(glean_log_fstat_failure MODULE ${CMAKE_CURRENT_LIST_DIR}/faults/log_fstat_failure.cpp)
target_link_libraries(glean_log_fstat_failure PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(fault_process_tests PRIVATE LOG_FSTAT_FAILURE_PATH="$<TARGET_FILE:glean_log_fstat_failure>")
add_dependencies(fault_process_tests glean_log_fstat_failure)

# The same faults on a real terminal (tmux): the terminal is restored after each.
glean_e2e_test(fault_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/faults/terminal_faults_e2e_test.cpp
  PROGRAMS gleanrol gleanset)

# Install: cmake --install and make install PREFIX=... into temporary
# prefixes, then the installed programs run on the installed sample board.
add_test(NAME install COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(install PROPERTIES TIMEOUT 120)
