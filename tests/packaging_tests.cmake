# Checks of the release files, labelled "packaging": the install tree with its
# validators. They test no code, so the asan preset leaves them out.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)

# Installs what was built, so it runs after the build like every test.
add_test(NAME Packaging.InstallTreeIsCompleteAndValid
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_tree.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})

set_tests_properties(Packaging.InstallTreeIsCompleteAndValid PROPERTIES LABELS packaging TIMEOUT 60)
