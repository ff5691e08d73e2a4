#!/usr/bin/env bash
# Compiles resources/leaftally.rc with the MinGW-w64 resource compiler, reads
# the result back, and checks that it holds the two icon groups (each with all
# five sizes), the version block and our manifest; and leaftally_cli.rc, the
# command line's icon and version block. Where the Windows SDK headers or wx's MSW
# headers are missing, the stand-ins under tests/windres/ take their place.
# Usage: windows_resources.sh SOURCE_DIR WINDRES [WX_INCLUDE_DIR...]
set -euo pipefail

src=$1
windres=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=(-I "$src/resources")
# windres preprocesses with the cross compiler when it is there; otherwise
# the host's cpp does the job with the stand-in windows.h.
if ! command -v x86_64-w64-mingw32-gcc >/dev/null 2>&1; then
  args+=(--preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
         --preprocessor-arg=-Werror
         -I "$src/tests/windres/sdk")
fi
wx_found=
for dir in "$@"; do
  if [ -f "$dir/wx/msw/wx.rc" ]; then
    args+=(-I "$dir")
    wx_found=yes
  fi
done
[ -n "$wx_found" ] || args+=(-I "$src/tests/windres/wx")

"$windres" "${args[@]}" -O res -o "$work/leaftally.res" "$src/resources/leaftally.rc"
"$windres" -i "$work/leaftally.res" -O rc -o "$work/leaftally.decompiled.rc"

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# A group icon reads back as: "NAME" 14 /* RT_GROUP_ICON */ ... then a line
# "0, 1, N, /* Has N elements. */".
for group in AAAA LEAFTALLYICON; do
  elements=$(awk -v group="\"$group\"" '
    $1 == group && $2 == "14" { found = 1; next }
    found && /Has [0-9]+ elements/ { match($0, /Has [0-9]+/); print substr($0, RSTART + 4, RLENGTH - 4); exit }
  ' "$work/leaftally.decompiled.rc")
  if [ -z "$elements" ]; then
    fail "no icon group $group in the compiled resources"
  elif [ "$elements" != 5 ]; then
    fail "icon group $group has $elements images, expected 5 (16, 32, 48, 64 and 128 pixels)"
  fi
done

# The manifest: resource 1 of type 24 (RT_MANIFEST), with our two requests.
grep -q '^1 24 ' "$work/leaftally.decompiled.rc" || fail "no manifest (resource 1 of type 24)"
grep -q 'Microsoft.Windows.Common-Controls""[[:space:]]*version=""6.0.0.0""' \
  "$work/leaftally.decompiled.rc" || fail "the manifest does not ask for Common Controls 6"
grep -q 'requestedExecutionLevel level=""asInvoker""' "$work/leaftally.decompiled.rc" ||
  fail "the manifest does not ask for the asInvoker execution level"
grep -q 'PerMonitorV2' "$work/leaftally.decompiled.rc" ||
  fail "the manifest does not declare per-monitor DPI awareness"
grep -q 'longPathAware[^>]*>true<' "$work/leaftally.decompiled.rc" ||
  fail "the manifest does not declare long paths"

# The version blocks: the product, its version, each program's own name.
"$windres" "${args[@]}" -O res -o "$work/leaftally_cli.res" "$src/resources/leaftally_cli.rc"
"$windres" -i "$work/leaftally_cli.res" -O rc -o "$work/leaftally_cli.decompiled.rc"
for program in leaftally leaftally_cli; do
  rc=$work/$program.decompiled.rc
  grep -q 'VALUE "ProductName", "LEAFTALLY' "$rc" || fail "$program: no ProductName LEAFTALLY"
  grep -q 'VALUE "ProductVersion", "1.0' "$rc" || fail "$program: no ProductVersion 1.0"
  grep -q 'FILEVERSION 1, 0, 0, 0' "$rc" || fail "$program: no FILEVERSION 1.0.0.0"
  grep -q 'VALUE "LegalCopyright", "Copyright' "$rc" || fail "$program: no copyright"
  grep -q "VALUE \"OriginalFilename\", \"${program//_/-}.exe" "$rc" ||
    fail "$program: OriginalFilename is not ${program//_/-}.exe"
done
grep -q '^"AAAA" 14 ' "$work/leaftally_cli.decompiled.rc" ||
  fail "the command line has no icon group AAAA"

if [ "$status" -eq 0 ]; then
  echo "leaftally.rc compiles: icon groups AAAA and LeafTallyIcon with 5 images each, manifest,"
  echo "version block; leaftally_cli.rc: icon and version block"
fi
exit "$status"
