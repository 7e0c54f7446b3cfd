target_sources(glean_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_viewer.cpp
)
