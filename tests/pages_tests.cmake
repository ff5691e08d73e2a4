# Unit tests of the file access (reading and writing), the byte search and
# the estimates of both readers (no display needed).
add_executable(leaftally_pages_tests
  test_files_byte_spool.cpp
  test_files_file_view.cpp
  test_files_replacing_write.cpp
  test_pages_page_estimate.cpp
  test_pdf_page_counter.cpp
  test_ppt_slide_counter.cpp
  test_scan_find_bytes.cpp
  test_scan_page_sizes.cpp
)
target_link_libraries(leaftally_pages_tests PRIVATE leaftally_pages leaftally_test_main leaftally_test_tree
                      leaftally_warnings)
target_compile_definitions(leaftally_pages_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}")
# A hang fails within seconds, not after the suite's 300.
leaftally_add_suite(leaftally_pages_tests 30)
