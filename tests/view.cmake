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

# The viewer in a real terminal (tmux).
glean_e2e_test(view_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/view/viewer_e2e_test.cpp PROGRAMS gleanview)

# The HTML page in a real browser (chromium, headless).
glean_test(view_browser_tests ${CMAKE_CURRENT_LIST_DIR}/view/html_browser_test.cpp LIBS glean_view_test_support)
target_compile_definitions(view_browser_tests PRIVATE GLEANVIEW_PATH="$<TARGET_FILE:gleanview>")
add_dependencies(view_browser_tests gleanview)
