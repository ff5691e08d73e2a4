# Man pages are installed compressed with gzip -9n (no name or time stamp in
# the header, so the same page always gives the same bytes), as Debian's
# policy asks for and as man expects.
include(GNUInstallDirs)

if(UNIX)
  find_program(LEAFTALLY_GZIP gzip REQUIRED)
endif()

# Compresses SOURCE (relative to the current source folder) into OUTPUT at
# build time; TARGET is the custom target that makes it part of "all".
function(leaftally_gzip_file target source output)
  get_filename_component(source_path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${LEAFTALLY_GZIP} -9n -c ${source_path} > ${output}
    DEPENDS ${source_path}
    COMMENT "Compressing ${source}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# Installs the man page PAGE (a file named NAME.SECTION in the current source
# folder) to the man folder of its section.
function(leaftally_install_man_page page)
  if(NOT UNIX)
    return()
  endif()
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section "${name}")
  if(NOT section)
    message(FATAL_ERROR "${page}: a man page's name ends in its section number")
  endif()
  string(MAKE_C_IDENTIFIER "leaftally_man_${name}" target)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  leaftally_gzip_file(${target} ${page} ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
