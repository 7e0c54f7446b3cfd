# The node record and the DOS edge: paths, text files.
target_sources(glean_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dos_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node_config.cpp
)
# The files of a node's run, by identity (report paths are checked against them).
target_sources(glean_common PRIVATE ${CMAKE_CURRENT_LIST_DIR}/run_files.cpp)
