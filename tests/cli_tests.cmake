# leaftally-cli run as a separate program (no display needed).
find_package(nlohmann_json 3 REQUIRED)

add_executable(leaftally_cli_tests test_cli.cpp test_cli_formats.cpp test_cli_pipe.cpp process_runner.cpp)
target_link_libraries(leaftally_cli_tests PRIVATE leaftally_test_main leaftally_test_tree
                      leaftally_hostile_files leaftally_format_files
                      nlohmann_json::nlohmann_json leaftally_warnings)
target_compile_definitions(leaftally_cli_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}"
                           LEAFTALLY_CLI_PATH="$<TARGET_FILE:leaftally-cli>")
add_dependencies(leaftally_cli_tests leaftally-cli)
gtest_discover_tests(leaftally_cli_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)

# The user guide's recipe for counting a list split over jobs with GNU parallel.
add_test(NAME Cli.ParallelJobsReportsAddUpToOneCount
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_parallel.sh $<TARGET_FILE:leaftally-cli>
                 ${LEAFTALLY_TEST_DATA_DIR})
set_tests_properties(Cli.ParallelJobsReportsAddUpToOneCount PROPERTIES TIMEOUT 120)
