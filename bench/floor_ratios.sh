#!/usr/bin/env bash
# Times leaftally-cli against the C floor (bench/count_tree_floor.c: one walk,
# each matching file read once through a 256 KiB block) on the work the
# command line is for at its largest, and prints the ratios:
#   - a tree of FILES small files (bench/lib/small_tree.py: two thirds PDF and
#     PPT), counted as the three lines, --csv and --json, and the lines with
#     --jobs 1;
#   - a PDF of SIZE bytes made as large PDF files are (bench/lib/big_pdf.py:
#     a page tree, and per page one large image of random bytes, as
#     compressed data is), and one as dense with page objects as a PDF can be.
#
#   bench/floor_ratios.sh [DIR]
#
# Everything is made in DIR (kept, and reused by the next run with the same
# FILES and SIZE: a million files take long to make) or, without DIR, in a
# folder under TMPDIR that is removed afterwards; nothing is written into
# the checkout. Reports go to a file in that folder, as a script's would.
# Each command runs once to warm the cache, then RUNS times; the medians are
# printed: wall seconds, processor seconds (user + system: on a shared
# machine the steadier figure), peak RSS, and both ratios to the floor.
#
# Environment: FILES (default 1000000), SIZE (bytes, default 1000000000),
# RUNS (default 3), LEAFTALLY_CLI (default build/release/cli/leaftally-cli,
# built when missing). Needs /usr/bin/time (Debian `time`), python3 and cc.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
files=${FILES:-1000000}
size=${SIZE:-1000000000}
runs=${RUNS:-3}

for tool in python3 cc; do
  command -v "$tool" >/dev/null || { echo "floor_ratios.sh: needs $tool" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "floor_ratios.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
if [ ! -x "$cli" ]; then
  cmake --preset release -S "$repo" >/dev/null
  cmake --build "$repo/build/release" -j2 --target leaftally-cli >/dev/null
fi

if [ $# -gt 0 ]; then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/leaftally-ratios-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
work=$(cd "$work" && pwd)
floor=$work/count_tree_floor
cc -O2 -o "$floor" "$here/count_tree_floor.c"

# The data, made once per DIR; a marker says it was made whole.
tree=$work/tree-$files
if [ ! -e "$tree/.made" ]; then
  echo "making $files files in $tree ..." >&2
  rm -rf "$tree"
  python3 "$here/lib/small_tree.py" "$tree" "$files"
  touch "$tree/.made"
fi
for kind in real dense; do
  folder=$work/pdf-$kind-$size
  if [ ! -e "$folder/.made" ]; then
    echo "making a $kind PDF of $size bytes in $folder ..." >&2
    rm -rf "$folder"
    mkdir -p "$folder"
    flag=()
    [ "$kind" = dense ] && flag=(--dense)
    python3 "$here/lib/big_pdf.py" "$folder/big.pdf" "$size" "${flag[@]}" >/dev/null
    touch "$folder/.made"
  fi
done

# Median of RUNS timed runs after one warm-up: "wall cpu peak_kib".
measure() {
  local line
  "$@" >"$work/report" 2>/dev/null || true
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f "%e %U %S %M" "$@" >"$work/report" 2>/dev/null || true
    line=$(tail -n 1 "$work/time")
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' <<<"$line"
  done | sort -n | sed -n "$(((runs + 1) / 2))p"
}

printf '%-34s %8s %8s %9s %8s %8s\n' work wall_s cpu_s peak_MiB wall_x cpu_x
row() {
  local name=$1 wall cpu kib
  shift
  read -r wall cpu kib < <(measure "$@")
  printf '%-34s %8s %8s %9.1f %8s %8s\n' "$name" "$wall" "$cpu" \
    "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" \
    "$(awk -v a="$wall" -v b="$floor_wall" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
    "$(awk -v a="$cpu" -v b="$floor_cpu" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}
floor_row() {
  read -r floor_wall floor_cpu floor_kib < <(measure "$floor" "$1")
  printf '%-34s %8s %8s %9.1f %8s %8s\n' "floor: $2" "$floor_wall" "$floor_cpu" \
    "$(awk -v k="$floor_kib" 'BEGIN { print k / 1024 }')" 1.00 1.00
}

floor_row "$tree" "$files files"
row "  lines" "$cli" --no-progress "$tree"
row "  lines --jobs 1" "$cli" --no-progress --jobs 1 "$tree"
row "  --csv" "$cli" --no-progress --csv "$tree"
row "  --json" "$cli" --no-progress --json "$tree"
for kind in real dense; do
  folder=$work/pdf-$kind-$size
  floor_row "$folder" "$kind PDF of $size bytes"
  row "  estimate --jobs 1" "$cli" --no-progress --jobs 1 "$folder"
done
