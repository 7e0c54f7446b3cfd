# End-to-end tests: the real programs in a tmux pane (tests/e2e/tmux_session.h).
glean_library(glean_e2e
  SOURCES e2e/tmux_session.cpp
  HEADERS e2e/tmux_session.h)
target_compile_definitions(glean_e2e PRIVATE GLEAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# A small program on the terminal display alone, to test the display end to end.
add_executable(term_probe ${CMAKE_CURRENT_LIST_DIR}/e2e/term_probe.cpp)
target_link_libraries(term_probe PRIVATE glean_window glean_process)
set_target_properties(term_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# glean_e2e_test(NAME SOURCES... PROGRAMS targets...): an end-to-end test
# executable. Each program's path is a definition named after it in capitals
# with _PATH (gleanrol: GLEANROL_PATH, term_probe: TERM_PROBE_PATH).
function(glean_e2e_test name)
  cmake_parse_arguments(E "" "" "PROGRAMS" ${ARGN})
  glean_test(${name} ${E_UNPARSED_ARGUMENTS} LIBS glean_e2e glean_record glean_window)
  foreach(program ${E_PROGRAMS})
    string(TOUPPER ${program} upper)
    target_compile_definitions(${name} PRIVATE ${upper}_PATH="$<TARGET_FILE:${program}>")
    add_dependencies(${name} ${program})
  endforeach()
endfunction()

glean_e2e_test(terminal_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/e2e/terminal_display_e2e_test.cpp
  PROGRAMS term_probe)
glean_e2e_test(gleanset_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/e2e/gleanset_e2e_test.cpp PROGRAMS gleanset)
glean_e2e_test(help_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/e2e/help_e2e_test.cpp PROGRAMS gleanset)

glean_e2e_test(gleanrol_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/e2e/gleanrol_e2e_test.cpp
  PROGRAMS gleanrol)
