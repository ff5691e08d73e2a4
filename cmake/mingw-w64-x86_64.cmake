# Cross-builds for 64-bit Windows with Debian's mingw-w64 on the posix thread
# model, which std::thread needs. LEAFTALLY_WX_PREFIX names the wxWidgets for
# MSW that scripts/make_windows.sh built; its wx-config answers for it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_leaftally_host x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_leaftally_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_leaftally_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_leaftally_host}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_leaftally_host} ${LEAFTALLY_WX_PREFIX} ${LEAFTALLY_DEPS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(LEAFTALLY_WX_PREFIX)
  set(wxWidgets_CONFIG_EXECUTABLE ${LEAFTALLY_WX_PREFIX}/bin/wx-config CACHE FILEPATH "")
endif()

# Programs that a fresh Windows runs as they are: the C and C++ runtimes and
# winpthread linked in, no DLL of the toolchain's beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release programs without their symbol tables: a third of the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
