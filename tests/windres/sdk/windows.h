/* Stand-in for the Windows SDK's windows.h where only windres is installed
   (Debian's binutils-mingw-w64-x86-64 brings no headers): the two names that
   leaftally.rc takes from it, with the SDK's values. */
#define RT_MANIFEST 24
#define CREATEPROCESS_MANIFEST_RESOURCE_ID 1
