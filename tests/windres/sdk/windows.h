/* Stand-in for the Windows SDK's windows.h where only windres is installed
   (Debian's binutils-mingw-w64-x86-64 brings no headers): the names that
   resource files take from it, with the SDK's values. */
#define RT_MANIFEST 24
#define CREATEPROCESS_MANIFEST_RESOURCE_ID 1
#define VS_VERSION_INFO 1
#define VS_FFI_FILEFLAGSMASK 0x0000003FL
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT2_UNKNOWN 0x00000000L
