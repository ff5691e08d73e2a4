# The Windows release files, made with every build: the installer
# (leaftally-1.0-setup.exe, by NSIS) and a portable zip of both programs with
# the licence (leaftally-1.0-win64.zip), at the top of the build folder.
find_program(LEAFTALLY_MAKENSIS makensis REQUIRED)

set(_setup ${CMAKE_BINARY_DIR}/leaftally-${PROJECT_VERSION}-setup.exe)
set(_zip ${CMAKE_BINARY_DIR}/leaftally-${PROJECT_VERSION}-win64.zip)
set(_nsi ${CMAKE_CURRENT_SOURCE_DIR}/windows/leaftally.nsi)

add_custom_command(
  OUTPUT ${_setup}
  COMMAND ${LEAFTALLY_MAKENSIS} -V2 -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DBUILD_DIR=${CMAKE_BINARY_DIR} -DOUT_FILE=${_setup} ${_nsi}
  DEPENDS ${_nsi} leaftally leaftally-cli ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/resources/leaftally.ico
  COMMENT "Making the installer leaftally-${PROJECT_VERSION}-setup.exe"
  VERBATIM)

# The zip holds a folder of its own, so that unpacking it puts nothing loose
# beside the user's other files. LICENSE.txt, so that Notepad opens it.
set(_stage ${CMAKE_CURRENT_BINARY_DIR}/zip/leaftally-${PROJECT_VERSION})
add_custom_command(
  OUTPUT ${_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:leaftally> $<TARGET_FILE:leaftally-cli> ${_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${_stage}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip leaftally-${PROJECT_VERSION}
  DEPENDS leaftally leaftally-cli ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Making the portable leaftally-${PROJECT_VERSION}-win64.zip"
  VERBATIM)

add_custom_target(leaftally_windows_packages ALL DEPENDS ${_setup} ${_zip})
set(LEAFTALLY_SETUP ${_setup} PARENT_SCOPE)
set(LEAFTALLY_ZIP ${_zip} PARENT_SCOPE)
