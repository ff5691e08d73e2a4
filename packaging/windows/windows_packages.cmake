# The Windows release files, made with every build: the installer
# (leaftally-1.0-setup.exe, by NSIS) and a portable zip of both programs with
# the licence and the libraries' notices (leaftally-1.0-win64.zip), at the top
# of the build folder.
find_program(LEAFTALLY_MAKENSIS makensis REQUIRED)

set(_setup ${CMAKE_BINARY_DIR}/leaftally-${PROJECT_VERSION}-setup.exe)
set(_zip ${CMAKE_BINARY_DIR}/leaftally-${PROJECT_VERSION}-win64.zip)
set(_nsi ${CMAKE_CURRENT_SOURCE_DIR}/windows/leaftally.nsi)

# The licences of the libraries linked in, which both packages ship beside
# the programs' own: each library's name and the Debian package whose
# copyright file goes with the source it was built from.
set(_notices ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(_notice_packages
    "wxWidgets=libwxbase3.2-1" "qpdf=libqpdf29" "libjpeg-turbo=libjpeg62-turbo"
    "libdeflate=libdeflate0" "expat=libexpat1" "minizip=libminizip1" "OpenJPEG=libopenjp2-7"
    "zlib=libz-mingw-w64-dev" "JSON for Modern C++=nlohmann-json3-dev"
    "mingw-w64 runtime and winpthreads=mingw-w64-x86-64-dev"
    "GCC runtime libraries=gcc-mingw-w64-base")
set(_notice_files)
foreach(_entry IN LISTS _notice_packages)
  string(REGEX REPLACE "^.*=" "" _package "${_entry}")
  list(APPEND _notice_files /usr/share/doc/${_package}/copyright)
endforeach()
add_custom_command(
  OUTPUT ${_notices}
  COMMAND ${CMAKE_COMMAND} -DOUT=${_notices} "-DPACKAGES=${_notice_packages}"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/third_party_notices.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/third_party_notices.cmake ${_notice_files}
  COMMENT "Collecting the libraries' licences into THIRD-PARTY-NOTICES.txt"
  VERBATIM)

add_custom_command(
  OUTPUT ${_setup}
  COMMAND ${LEAFTALLY_MAKENSIS} -V2 -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DBUILD_DIR=${CMAKE_BINARY_DIR} -DOUT_FILE=${_setup} ${_nsi}
  DEPENDS ${_nsi} leaftally leaftally-cli ${PROJECT_SOURCE_DIR}/LICENSE ${_notices}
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
  COMMAND ${CMAKE_COMMAND} -E copy ${_notices} ${_stage}/THIRD-PARTY-NOTICES.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip leaftally-${PROJECT_VERSION}
  DEPENDS leaftally leaftally-cli ${PROJECT_SOURCE_DIR}/LICENSE ${_notices}
  COMMENT "Making the portable leaftally-${PROJECT_VERSION}-win64.zip"
  VERBATIM)

add_custom_target(leaftally_windows_packages ALL DEPENDS ${_setup} ${_zip})
set(LEAFTALLY_SETUP ${_setup} PARENT_SCOPE)
set(LEAFTALLY_ZIP ${_zip} PARENT_SCOPE)
