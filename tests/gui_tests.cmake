# Tests of the window, its dialogs and the count run under the progress
# dialog. They need a display: each runs under its own virtual X server.
# Under Wine they all run but those that start the command line as a POSIX
# child process.
find_program(XVFB_RUN xvfb-run REQUIRED)

add_executable(leaftally_gui_tests
  gui_test_main.cpp
  gui_test_util.cpp
  test_ui_frame.cpp
  test_ui_pause.cpp
  test_ui_report.cpp
  test_ui_files.cpp
  test_ui_about.cpp
  test_ui_file_types.cpp
  test_count_run.cpp
)
target_link_libraries(leaftally_gui_tests PRIVATE leaftally_ui leaftally_test_support
                      leaftally_format_files leaftally_hostile_files
                      leaftally_test_tree leaftally_warnings)
target_compile_definitions(leaftally_gui_tests PRIVATE
                           LEAFTALLY_TEST_DATA_DIR="${LEAFTALLY_TEST_DATA_DIR}"
                           LEAFTALLY_SOURCE_DIR="${LEAFTALLY_TEST_DATA_DIR}/../.."
                           LEAFTALLY_VERSION="${PROJECT_VERSION}")
if(WIN32)
  # The window loads its icon from the program's resources.
  enable_language(RC)
  target_sources(leaftally_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/resources/leaftally.rc)
  # One Wine server of its own, started under the test's virtual display.
  set(_prefix ${CMAKE_BINARY_DIR}/wine/gui)
  add_test(NAME Windows.WindowTests
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${CMAKE_CURRENT_SOURCE_DIR}/wine_gui.sh
                   ${_prefix} $<TARGET_FILE:leaftally_gui_tests>)
  add_test(NAME Windows.WindowOpensWithItsMenus
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                   ${CMAKE_CURRENT_SOURCE_DIR}/windows_window.sh ${_prefix} $<TARGET_FILE:leaftally>
                   ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(Windows.WindowTests Windows.WindowOpensWithItsMenus PROPERTIES
                       RUN_SERIAL TRUE LABELS "gui;windows" TIMEOUT 600)
  return()
endif()

target_sources(leaftally_gui_tests PRIVATE process_runner.cpp)
target_compile_definitions(leaftally_gui_tests PRIVATE
                           LEAFTALLY_CLI_PATH="$<TARGET_FILE:leaftally-cli>")
add_dependencies(leaftally_gui_tests leaftally-cli)
set_property(TARGET leaftally_gui_tests PROPERTY CROSSCOMPILING_EMULATOR
             ${XVFB_RUN} -a -s "-screen 0 1280x1024x24")
gtest_discover_tests(leaftally_gui_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES RUN_SERIAL TRUE LABELS gui TIMEOUT 120)

# The real program starts its window and ignores its command line.
add_test(NAME AppStarts.IgnoresItsCommandLine
         COMMAND ${XVFB_RUN} -a ${CMAKE_CURRENT_SOURCE_DIR}/app_starts.sh $<TARGET_FILE:leaftally>)
set_tests_properties(AppStarts.IgnoresItsCommandLine PROPERTIES RUN_SERIAL TRUE LABELS gui
                     TIMEOUT 60)
