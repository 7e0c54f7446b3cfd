target_sources(glean_common PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/form.cpp
)
