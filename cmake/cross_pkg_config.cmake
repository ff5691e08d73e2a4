# In a cross build, pkg-config answers only from the dependencies built for
# the target (LEAFTALLY_DEPS_PREFIXES), never from the build machine's own
# libraries. Set here, after project(), since what a toolchain file puts into
# the environment does not last through the compiler checks of a first
# configure.
set(_leaftally_pc_dirs)
foreach(_prefix IN LISTS LEAFTALLY_DEPS_PREFIXES)
  list(APPEND _leaftally_pc_dirs ${_prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _leaftally_pc_dirs "${_leaftally_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_leaftally_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
