# Unit tests of the readers of the newer formats (no display needed).
add_executable(leaftally_formats_tests
  test_office_packages.cpp
  test_tiff_pages.cpp
)
target_link_libraries(leaftally_formats_tests PRIVATE leaftally_pages leaftally_format_files
                      leaftally_test_main leaftally_test_tree leaftally_warnings)
target_compile_definitions(leaftally_formats_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}")
leaftally_add_suite(leaftally_formats_tests 30)
