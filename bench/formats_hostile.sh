#!/usr/bin/env bash
# Runs `leaftally-cli --formats all --exact --sizes` on each file of
# tests/make_format_files (hostile packages and TIFF chains among them) and
# prints, per file, the whole process's elapsed time, its peak resident
# memory (/usr/bin/time -v) and what it said of the file.
#
#   bench/formats_hostile.sh [--cli PATH] [--keep DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=$repo/build/check/cli/leaftally-cli
keep=
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) echo "usage: formats_hostile.sh [--cli PATH] [--keep DIR]" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=${keep:-$work/files}
if [ ! -e "$files/loop.tiff" ]; then
  mkdir -p "$files"
  cmake --build --preset check -j2 --target make_format_files >/dev/null
  "$repo/build/check/tests/make_format_files" "$files"
fi
printf '%-34s %8s %10s  %s\n' file seconds "peak KiB" "what it said"
for file in "$files"/*; do
  one=$work/one
  rm -rf "$one" && mkdir "$one" && cp "$file" "$one/"
  /usr/bin/time -v "$cli" --formats all --exact --sizes --no-progress "$one" >"$work/out" 2>"$work/err" || true
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/err")
  peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/err")
  said=$(grep '^leaftally-cli:' "$work/err" | head -n 1 | sed 's/^leaftally-cli: [^:]*: //' || true)
  [ -n "$said" ] || said="counted: $(grep -v ' 0 files' "$work/out" | grep -v 'All files' | head -n 1 | sed 's/^ *//' || true)"
  printf '%-34s %8s %10s  %s\n' "$(basename "$file")" "$seconds" "$peak" "$said"
done
