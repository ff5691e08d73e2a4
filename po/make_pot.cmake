# Collects the translatable texts of LEAFTALLY into a gettext template, or
# checks that the committed template is up to date. Run with cmake -P:
#
#   cmake -DXGETTEXT=<xgettext> -DSOURCE_DIR=<repository> -DVERSION=<x.y>
#         -DPOT=<template> -DWORK_DIR=<scratch folder> [-DCHECK=ON]
#         -P po/make_pot.cmake
#
# Without CHECK the template POT is rewritten when its texts changed (a
# template that differs only in its POT-Creation-Date is left alone, so that
# running the target does not dirty the tree). With CHECK nothing is written
# but the scratch file, and the script fails with a diff when POT is stale.

foreach(var XGETTEXT SOURCE_DIR VERSION POT WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_pot.cmake: ${var} is not set")
  endif()
endforeach()

# Every source of the programs; tests, benchmarks and fuzzers show no text.
set(folders app ui count pages pdf ppt scan files cli resources)
set(patterns)
foreach(folder IN LISTS folders)
  list(APPEND patterns ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${patterns})
list(SORT sources)

# The keywords of wx's translation macros. Locations name the file only:
# line numbers would make the template stale at every edit above a text.
file(MAKE_DIRECTORY ${WORK_DIR})
set(fresh ${WORK_DIR}/leaftally.pot.new)
file(REMOVE ${fresh})
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 -C --add-location=file
          -k_ -kwxTRANSLATE -kwxGetTranslation -kwxGetTranslation:1,2 -kwxPLURAL:1,2
          -kwxTRANSLATE_IN_CONTEXT:1c,2 -kwxGETTEXT_IN_CONTEXT:1c,2
          -kwxGETTEXT_IN_CONTEXT_PLURAL:1c,2,3
          --add-comments=TRANSLATORS:
          --package-name=leaftally --package-version=${VERSION}
          "--copyright-holder=The LEAFTALLY developers"
          --msgid-bugs-address=https://leaftally.example.org/
          -o ${fresh} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${fresh})
  message(FATAL_ERROR "xgettext failed (${result}) or found no text to translate")
endif()
# xgettext leaves a placeholder for the title that msginit copies into
# every catalogue.
file(READ ${fresh} text)
string(REPLACE "# SOME DESCRIPTIVE TITLE.\n" "# Translatable texts of LEAFTALLY.\n" text "${text}")
file(WRITE ${fresh} "${text}")

# The template's texts without the creation date, which changes at every run.
function(read_without_date file out)
  if(EXISTS ${file})
    file(READ ${file} text)
    string(REGEX REPLACE "\"POT-Creation-Date: [^\n]*\n" "" text "${text}")
  else()
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_without_date(${POT} committed)
read_without_date(${fresh} generated)

if(CHECK)
  if(NOT committed STREQUAL generated)
    file(WRITE ${WORK_DIR}/leaftally.pot.committed "${committed}")
    file(WRITE ${WORK_DIR}/leaftally.pot.generated "${generated}")
    execute_process(COMMAND diff -u ${WORK_DIR}/leaftally.pot.committed
                            ${WORK_DIR}/leaftally.pot.generated)
    message(FATAL_ERROR "po/leaftally.pot is out of date (diff above, dates left out): run "
                        "'cmake --build <build folder> --target leaftally_pot' and commit it")
  endif()
  message(STATUS "po/leaftally.pot matches the sources")
elseif(committed STREQUAL generated)
  message(STATUS "po/leaftally.pot is up to date")
else()
  file(COPY_FILE ${fresh} ${POT})
  message(STATUS "Wrote ${POT}")
endif()
