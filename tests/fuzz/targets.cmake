# The fuzz targets: NAME, its source in tests/fuzz/ and the library it drives.
# Each target's seed corpus (and every input that once crashed it) is in
# tests/fuzz/corpus/NAME/.
set(GLEAN_FUZZ_TARGETS processor_log_fuzz node_record_fuzz help_viewer_fuzz help_file_fuzz top_import_fuzz display_file_fuzz)
set(GLEAN_FUZZ_LIB_processor_log_fuzz glean_processor glean_test_support)
set(GLEAN_FUZZ_LIB_node_record_fuzz glean_editor glean_test_support)
set(GLEAN_FUZZ_LIB_help_viewer_fuzz glean_help glean_test_support)
set(GLEAN_FUZZ_LIB_help_file_fuzz glean_help_file)
set(GLEAN_FUZZ_LIB_top_import_fuzz glean_top glean_test_support)
set(GLEAN_FUZZ_LIB_display_file_fuzz glean_view glean_test_support)
set(GLEAN_FUZZ_CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
