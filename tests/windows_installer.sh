#!/usr/bin/env bash
# Installs LEAFTALLY with its installer, silently, into a Wine prefix made for
# this test alone; checks the programs, the licence, the Start-menu shortcut
# and the Add/Remove Programs entry; runs the installed command line; then
# uninstalls silently and checks that nothing is left, in the prefix or, from
# Wine's menu builder, under the user's home.
# Usage: windows_installer.sh WINE_RUN SETUP_EXE
set -euo pipefail
wine_run=$1
setup=$2

work=$(mktemp -d)
prefix=$work/prefix
trap '"$wine_run" --prefix "$prefix" --kill; rm -rf "$work"' EXIT
wine() { "$wine_run" --prefix "$prefix" "$@"; }
settle() { "$wine_run" --prefix "$prefix" --init; } # waits until every Wine process is done
# Where Wine's menu builder would put menu entries, icons and file types.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\LEAFTALLY'
folder="$prefix/drive_c/Program Files/LEAFTALLY"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/LEAFTALLY.lnk"

settle
wine "$setup" /S || fail "the installer exited with status $?"
settle

for file in leaftally.exe leaftally-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt uninstall.exe; do
  [ -f "$folder/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
for library in wxWidgets qpdf libjpeg-turbo libdeflate expat minizip OpenJPEG zlib; do
  grep -q "^==== $library (Debian package " "$folder/THIRD-PARTY-NOTICES.txt" ||
    fail "THIRD-PARTY-NOTICES.txt gives no licence of $library"
done
left=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -type f | head -n 5)
[ -z "$left" ] || fail "Wine made menu entries under the home: $left"

entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r' || true)
expect_value() {
  grep -q -E "^[[:space:]]+$1[[:space:]]+$2[[:space:]]+$3\$" <<<"$entry" ||
    fail "uninstall entry: $1 is not $3"
}
expect_value DisplayName REG_SZ 'LEAFTALLY'
expect_value DisplayVersion REG_SZ '1\.0'
expect_value Publisher REG_SZ 'The LEAFTALLY developers'
expect_value DisplayIcon REG_SZ 'C:\\Program Files\\LEAFTALLY\\leaftally\.exe,0'
expect_value UninstallString REG_SZ '"C:\\Program Files\\LEAFTALLY\\uninstall\.exe"'
expect_value EstimatedSize REG_DWORD '0x[0-9a-f]+'
hex=$(awk '$1 == "EstimatedSize" { print $3 }' <<<"$entry")
size=$((16#${hex#0x}))
[ "$size" -gt 100 ] || fail "EstimatedSize is $size KB"

version=$(wine 'C:\Program Files\LEAFTALLY\leaftally-cli.exe' --version | tr -d '\r')
[ "$version" = "leaftally-cli v1.0" ] || fail "the installed command line says '$version'"

# The uninstaller copies itself away and runs from there: settle waits.
wine 'C:\Program Files\LEAFTALLY\uninstall.exe' /S || fail "the uninstaller exited with status $?"
settle

[ ! -e "$folder" ] || fail "left behind: $(ls -A "$folder" | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is left"
if wine reg query "$key" >/dev/null 2>&1; then
  fail "the uninstall entry is left"
fi

[ "$status" -eq 0 ] && echo "installed, ran and uninstalled silently; nothing left"
exit "$status"
