# The count run's visitor, tree walk and result lines (no display needed).
add_executable(leaftally_count_tests test_count_visitor.cpp test_count_page_counting.cpp
               test_count_counted_files.cpp test_count_counted_identities.cpp)
target_link_libraries(leaftally_count_tests PRIVATE leaftally_count leaftally_test_main
                      leaftally_test_tree leaftally_warnings)
target_compile_definitions(leaftally_count_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}")
# A hang fails within seconds, not after the suite's 300.
leaftally_add_suite(leaftally_count_tests 30)
