#!/usr/bin/env bash
# What a count of a list costs beside a count of the folder: time and peak
# memory (/usr/bin/time -v) of leaftally-cli --csv over
#   the folder                       one walk, as ever
#   --files-from, every file named   each named file opened and identified
#   the folder twice                 the second PATH walked no more
#   a list of NAMES names of one file  the list streamed: memory stays flat
# The memory a list adds is the identity of each distinct file counted, so
# it grows with the files, not with the names.
#
#   bench/cli_lists.sh [FILES] [NAMES]
#
# FILES small PDF files (default 200,000) are made once, in 200 folders, in
# /tmp/leaftally-list-tree; NAMES defaults to 1,000,000. Each count runs
# once after one warm-up run. Environment: LEAFTALLY_CLI (default
# build/release/cli/leaftally-cli, built when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
files=${1:-200000}
names=${2:-1000000}
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
if [ ! -x "$cli" ]; then
  (cd "$repo" && cmake --preset release >/dev/null && cmake --build --preset release --target leaftally-cli >/dev/null)
fi
tree=/tmp/leaftally-list-tree
if [ ! -f "$tree/made-$files" ]; then
  rm -rf "$tree"
  python3 - "$tree" "$files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
data = b"%PDF-1.4\n1 0 obj << /Type /Page >> endobj\n"
os.makedirs(root)
with open(os.path.join(root, "list"), "w") as names:
    for i in range(count):
        folder = os.path.join(root, "files", "d%d" % (i % 200))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "f%d.pdf" % i)
        with open(path, "wb") as out:
            out.write(data)
        names.write(path + "\n")
PY
  python3 -c "import sys; sys.stdout.write('$tree/files/d0/f0.pdf\n' * $names)" >"$tree/same"
  touch "$tree/made-$files"
fi

measure() {
  local label=$1
  shift
  "$cli" "$@" >/dev/null 2>&1 || true
  /usr/bin/time -v "$cli" "$@" 2>&1 >/dev/null |
    awk -v label="$label" '/Elapsed/ {t=$NF} /Maximum resident/ {m=$NF}
      END {printf "%-34s %10s  %8.1f MB\n", label, t, m / 1024}'
}
printf '%-34s %10s  %11s\n' "count" "wall" "peak memory"
measure "folder" --csv --no-progress "$tree/files"
measure "--files-from, every file" --csv --no-progress --files-from "$tree/list"
measure "the folder twice" --csv --no-progress "$tree/files" "$tree/files"
measure "$names names of one file" --csv --no-progress --files-from "$tree/same"
