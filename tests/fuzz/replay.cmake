# The fuzz targets' entries as ordinary tests of the regular build: each one
# runs its corpus (the seeds and every input that once crashed it) through
# replay_main.cpp, with whatever compiler and sanitizers the build uses.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

foreach(name IN LISTS GLEAN_FUZZ_TARGETS)
  add_executable(${name}_replay ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${GLEAN_FUZZ_LIB_${name}})
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_test(NAME fuzz_corpus.${name} COMMAND ${name}_replay ${GLEAN_FUZZ_CORPUS}/${name})
  set_tests_properties(fuzz_corpus.${name} PROPERTIES TIMEOUT 120)
endforeach()
