# Unit tests of the page counters (no display needed).
add_executable(leaftally_pages_tests
  test_pages_file_buffer.cpp
  test_pages_page_estimate.cpp
  test_pages_find_bytes.cpp
  test_pages_file_view.cpp
  test_pages_pdf_page_counter.cpp
  test_pages_ppt_slide_counter.cpp
)
target_link_libraries(leaftally_pages_tests PRIVATE leaftally_pages leaftally_whole_file leaftally_test_main leaftally_test_tree
                      leaftally_warnings)
target_compile_definitions(leaftally_pages_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}")
# A hang fails within seconds, not after the suite's 300.
leaftally_add_suite(leaftally_pages_tests 30)
