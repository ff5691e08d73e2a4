# A whole count over a folder tree, timed, with the peak memory
# (bench/count_tree.sh makes the tree and runs it), and File > Show files...
# over a million rows. Both lie in bench/ of the build, one folder below its
# top as the exact readers' module expects of the programs that load it.
add_executable(leaftally_count_tree ${CMAKE_CURRENT_LIST_DIR}/count_tree.cpp)
target_link_libraries(leaftally_count_tree PRIVATE leaftally_ui leaftally_warnings)

# (needs a display)
add_executable(leaftally_show_files ${CMAKE_CURRENT_LIST_DIR}/show_files.cpp)
target_link_libraries(leaftally_show_files PRIVATE leaftally_ui leaftally_warnings)

set_target_properties(leaftally_count_tree leaftally_show_files PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
