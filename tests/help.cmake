# Help: the file reader, the page text, the viewer and the help compiler.
glean_test(help_tests
  ${CMAKE_CURRENT_LIST_DIR}/help_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_page_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer_test.cpp
  LIBS glean_common)

glean_test(help_compiler_tests
  ${CMAKE_CURRENT_LIST_DIR}/help_compiler_test.cpp
  LIBS glean_help_compiler glean_common)
target_compile_definitions(help_compiler_tests PRIVATE HELP_COMPILER="$<TARGET_FILE:help_compiler>")
# Reads the GLEANSET.HLP of this build.
add_dependencies(help_compiler_tests help_compiler gleanset_help)

# libFuzzer target for the help file reader (clang, -DGLEAN_FUZZ=ON); built from
# the reader's own sources so that they carry the fuzzer's instrumentation.
if(GLEAN_FUZZ)
  add_executable(help_file_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/help_file_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/common/dos_path.cpp
    ${PROJECT_SOURCE_DIR}/common/help/help_file.cpp
    ${PROJECT_SOURCE_DIR}/common/help/help_format.cpp
    ${PROJECT_SOURCE_DIR}/common/help/help_page.cpp)
  target_include_directories(help_file_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(help_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(help_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
