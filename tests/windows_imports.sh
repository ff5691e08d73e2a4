#!/usr/bin/env bash
# Checks that Windows programs import only DLLs that every Windows 10 and 11
# has: the C and C++ runtimes, winpthread and wxWidgets must be linked in.
# Usage: windows_imports.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift

# System DLLs, in lower case. msvcrt.dll is the system's own C library.
allowed=" kernel32.dll user32.dll gdi32.dll comdlg32.dll comctl32.dll advapi32.dll shell32.dll 
 shlwapi.dll ole32.dll oleaut32.dll oleacc.dll uxtheme.dll version.dll winspool.drv winmm.dll 
 imm32.dll rpcrt4.dll ws2_32.dll msvcrt.dll uuid.dll bcrypt.dll crypt32.dll dwmapi.dll "

status=0
for program in "$@"; do
  mapfile -t dlls < <("$objdump" -p "$program" | awk '/DLL Name:/ { print tolower($3) }')
  if [ "${#dlls[@]}" -eq 0 ]; then
    echo "FAIL: $program imports nothing; is it a Windows program?" >&2
    status=1
    continue
  fi
  for dll in "${dlls[@]}"; do
    case $allowed in
      *" $dll "*) ;;
      *) echo "FAIL: $(basename "$program") needs $dll, which Windows does not have" >&2; status=1 ;;
    esac
  done
  echo "$(basename "$program"): ${dlls[*]}"
done
exit "$status"
