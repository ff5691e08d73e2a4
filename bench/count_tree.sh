#!/usr/bin/env bash
# Makes a tree of small files (100,000 by default: a third PDF, a third PPT,
# a third other files, 100 to a folder) and times a count over it: first the
# floor (one walk in plain C reading each matching file once), then both
# passes without a window, then the real window under a virtual X server.
#
#   bench/count_tree.sh [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-100000}

cmake --preset bench >/dev/null
cmake --build --preset bench --target leaftally_count_tree leaftally_count_tree_floor >/dev/null

tree=$(mktemp -d /tmp/leaftally-bench-XXXXXX)
trap 'rm -rf "$tree"' EXIT
python3 - "$tree" "$files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
pdf = b"%PDF-1.4\n1 0 obj << /Type /Pages /Kids [2 0 R] /Count 1 >> endobj\n2 0 obj << /Type /Page /Parent 1 0 R >> endobj\n%%EOF\n"
ppt = bytes(64)
for i in range(count):
    folder = os.path.join(root, "d%03d" % (i // 10000), "e%03d" % ((i // 100) % 100))
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    kind = i % 3
    name, data = [("f%d.pdf" % i, pdf), ("f%d.ppt" % i, ppt), ("f%d.txt" % i, b"note\n")][kind]
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)
PY
echo "tree: $files files in $tree"
sync
echo "== floor"
build/bench/bench/leaftally_count_tree_floor "$tree"
echo "== without a window"
build/bench/leaftally_count_tree "$tree"
echo "== in the window (Xvfb)"
xvfb-run -a build/bench/leaftally_count_tree --window "$tree"
