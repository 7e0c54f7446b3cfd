# Help: the file reader, the page text, the viewer and the help compiler.
glean_test(help_tests
  ${CMAKE_CURRENT_LIST_DIR}/help_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer_test.cpp
  LIBS glean_help)

glean_test(help_compiler_tests
  ${CMAKE_CURRENT_LIST_DIR}/help_compiler_test.cpp
  LIBS glean_help_compiler glean_help_file)
target_compile_definitions(help_compiler_tests PRIVATE HELP_COMPILER="$<TARGET_FILE:help_compiler>")
# Reads the GLEANSET.HLP of this build.
add_dependencies(help_compiler_tests help_compiler gleanset_help)
