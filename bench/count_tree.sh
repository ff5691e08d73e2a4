#!/usr/bin/env bash
# Makes a tree of small files (100,000 by default: a third PDF, a third PPT,
# a third other files, 100 to a folder) and times a count over it: first the
# floor (one walk in plain C reading each matching file once), then both
# passes without a window, then the real window under a virtual X server,
# then its exact count against leaftally-cli --exact --sizes (default workers)
# on the same tree, each under /usr/bin/time -v.
#
#   bench/count_tree.sh [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-100000}

cmake --preset bench >/dev/null
cmake --build --preset bench --target leaftally_count_tree leaftally_count_tree_floor leaftally-cli \
  >/dev/null

tree=$(mktemp -d /tmp/leaftally-bench-XXXXXX)
trap 'rm -rf "$tree"' EXIT
python3 bench/lib/small_tree.py "$tree" "$files"
echo "tree: $files files in $tree"
sync
echo "== floor"
build/bench/bench/leaftally_count_tree_floor "$tree"
echo "== without a window"
build/bench/bench/leaftally_count_tree "$tree"
echo "== in the window (Xvfb)"
xvfb-run -a build/bench/bench/leaftally_count_tree --window "$tree"
bench/window_exact.sh "$tree"
