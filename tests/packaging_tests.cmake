# Checks of the release files, labelled "packaging": the install tree with its
# validators, the user documents, the translation template and the Windows
# resources. They test no code, so the asan preset leaves them out.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
find_program(LEAFTALLY_XGETTEXT xgettext REQUIRED)
find_program(LEAFTALLY_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Installs what was built, so it runs after the build like every test.
add_test(NAME Packaging.InstallTreeIsCompleteAndValid
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_tree.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})

# The README's set-up commands, and the options of the user guide and the
# man page against those leaftally-cli --help lists.
add_test(NAME Packaging.DocsAgreeWithHelp
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/docs_agree.py
                 $<TARGET_FILE:leaftally-cli> ${PROJECT_SOURCE_DIR})

add_test(NAME Packaging.TranslationTemplateIsUpToDate
         COMMAND ${CMAKE_COMMAND} ${LEAFTALLY_POT_ARGS} -DCHECK=ON
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/pot_check
                 -P ${PROJECT_SOURCE_DIR}/po/make_pot.cmake)

# Compiles resources/leaftally.rc as a Windows build would, without one.
add_test(NAME Packaging.WindowsResourcesCompile
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_resources.sh ${PROJECT_SOURCE_DIR}
                 ${LEAFTALLY_WINDRES} ${wxWidgets_INCLUDE_DIRS})

# Every source folder includes only from itself and the layers below it.
add_test(NAME Layout.NoFolderIncludesOneAbove
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/layers.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(Layout.NoFolderIncludesOneAbove PROPERTIES LABELS packaging TIMEOUT 60)

set_tests_properties(Packaging.InstallTreeIsCompleteAndValid Packaging.DocsAgreeWithHelp
                     Packaging.TranslationTemplateIsUpToDate Packaging.WindowsResourcesCompile
                     PROPERTIES LABELS packaging TIMEOUT 60)
