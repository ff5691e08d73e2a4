# Writes THIRD-PARTY-NOTICES.txt: the copyright and licence texts of the
# libraries linked into the Windows programs. They are built from Debian's
# own source packages, so Debian's copyright file of each is the text that
# goes with them. Run as a script:
#   cmake -DOUT=FILE -DPACKAGES="library=package;..." -P third_party_notices.cmake
if(NOT OUT OR NOT PACKAGES)
  message(FATAL_ERROR "third_party_notices.cmake needs OUT and PACKAGES")
endif()

set(_text "LEAFTALLY for Windows contains the following libraries, linked into its\r\n")
string(APPEND _text "programs. Each is under the copyright and licence given below, as Debian\r\n")
string(APPEND _text "records them for the source that was built.\r\n")
foreach(_entry IN LISTS PACKAGES)
  string(REPLACE "=" ";" _pair "${_entry}")
  list(GET _pair 0 _library)
  list(GET _pair 1 _package)
  set(_copyright /usr/share/doc/${_package}/copyright)
  if(NOT EXISTS ${_copyright})
    message(FATAL_ERROR "no ${_copyright}: install the Debian package ${_package}")
  endif()
  file(READ ${_copyright} _body)
  # Notepad wants CRLF.
  string(REPLACE "\r\n" "\n" _body "${_body}")
  string(REPLACE "\n" "\r\n" _body "${_body}")
  string(APPEND _text "\r\n\r\n==== ${_library} (Debian package ${_package}) ====\r\n\r\n${_body}")
endforeach()
file(WRITE ${OUT} "${_text}")
