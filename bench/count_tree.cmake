# A whole count over a folder tree, timed, with the peak memory
# (bench/count_tree.sh makes the tree and runs it).
add_executable(leaftally_count_tree ${CMAKE_CURRENT_LIST_DIR}/count_tree.cpp)
target_link_libraries(leaftally_count_tree PRIVATE leaftally_ui leaftally_warnings)
