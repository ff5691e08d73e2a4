# The Windows programs under Wine: the prefix the console tests share, the
# programs' imports, the command line driven from here, and the installer.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(LEAFTALLY_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
# This machine's own build of the command line, which the Windows one must
# agree with (scripts/make_windows.sh --test builds and names it).
set(LEAFTALLY_HOST_CLI "" CACHE FILEPATH "The build machine's leaftally-cli")
if(NOT LEAFTALLY_HOST_CLI)
  message(FATAL_ERROR "LEAFTALLY_HOST_CLI must name this machine's build of leaftally-cli")
endif()

add_test(NAME Windows.WinePrefixIsReady
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine_run.sh --prefix ${LEAFTALLY_WINE_PREFIX} --init)
set_tests_properties(Windows.WinePrefixIsReady PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

add_test(NAME Windows.ProgramsNeedOnlySystemDlls
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports.sh ${LEAFTALLY_OBJDUMP}
                 $<TARGET_FILE:leaftally> $<TARGET_FILE:leaftally-cli>)

add_test(NAME Windows.CommandLine
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/windows_cli.py
                 --wine ${CMAKE_CURRENT_SOURCE_DIR}/wine_run.sh --prefix ${LEAFTALLY_WINE_PREFIX}
                 --cli $<TARGET_FILE:leaftally-cli> --data ${CMAKE_CURRENT_SOURCE_DIR}/data
                 --host-cli ${LEAFTALLY_HOST_CLI})
set_tests_properties(Windows.CommandLine PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)

# A prefix of its own, made and removed by the test: nothing that an earlier
# install left can make it pass.
add_test(NAME Windows.InstallerInstallsAndUninstallsSilently
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_installer.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/wine_run.sh ${LEAFTALLY_SETUP})
set_tests_properties(Windows.InstallerInstallsAndUninstallsSilently PROPERTIES TIMEOUT 600)
