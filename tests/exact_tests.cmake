# Unit tests of the exact counters (no display needed). Their own binary, as
# the library they test links qpdf and libgsf.
add_executable(leaftally_exact_tests
  test_cli_page_counters.cpp
  test_pages_exact_counters.cpp
  test_pdf_decoders.cpp
  test_pdf_file_source.cpp
  test_pdf_jpeg.cpp
  test_pdf_object.cpp
  test_ppt_compound_file.cpp
  test_pdf_page_colours.cpp
  test_pdf_page_colours_found.cpp
  test_pdf_page_sizes.cpp
  test_ppt_streams.cpp
)
find_package(Threads REQUIRED)
# The file source test holds ours against qpdf's own; the JPEG test makes
# its images with libjpeg.
target_link_libraries(leaftally_exact_tests PRIVATE leaftally_cli leaftally_exact leaftally_hostile_files
                      leaftally_test_main leaftally_test_tree
                      PkgConfig::QPDF PkgConfig::JPEG Threads::Threads leaftally_warnings)
target_compile_definitions(leaftally_exact_tests PRIVATE POINTERHOLDER_TRANSITION=4)
target_compile_definitions(leaftally_exact_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}")
leaftally_add_suite(leaftally_exact_tests 30)
