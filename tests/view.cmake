# gleanview: the reader, the writers, the viewer on a scripted display, the
# program's entry with PNG pages read back (libpng).
find_package(PNG REQUIRED)
glean_library(glean_view_test_support
  HEADERS view/view_test_support.h view/png_pixels.h
  LINKS glean_view PNG::PNG)

glean_test(view_tests
  ${CMAKE_CURRENT_LIST_DIR}/view/codes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/pages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/writers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/viewer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/program_test.cpp
  LIBS glean_view_test_support)
