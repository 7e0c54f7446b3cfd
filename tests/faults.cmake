# Hardening: the fuzz targets' corpora as tests, fault tests, concurrency, and
# the install test.
include(${CMAKE_CURRENT_LIST_DIR}/fuzz/replay.cmake)
