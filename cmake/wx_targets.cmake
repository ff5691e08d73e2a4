# Two interface targets over wxWidgets: leaftally::wxbase for the code that
# must stay free of the GUI (everything below ui/), leaftally::wxcore for everything else.
# CMake 3.25's FindwxWidgets has no imported targets, so we make our own.

function(_leaftally_wx_target name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  separate_arguments(_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
  target_compile_options(${name} INTERFACE ${_flags})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
_leaftally_wx_target(leaftally_wxbase)
add_library(leaftally::wxbase ALIAS leaftally_wxbase)

unset(wxWidgets_LIBRARIES)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
_leaftally_wx_target(leaftally_wxcore)
add_library(leaftally::wxcore ALIAS leaftally_wxcore)
