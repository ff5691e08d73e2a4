#!/usr/bin/env bash
# What --sizes costs on top of --exact: runs `leaftally-cli --exact --csv`
# and `leaftally-cli --exact --sizes --csv` on TREE by turns, RUNS times
# each, under /usr/bin/time, and prints for each the median wall seconds,
# the median CPU seconds (user + system: steadier than the wall clock on a
# busy machine) and the largest peak RSS, then the ratios.
#
#   bench/exact_sizes.sh [--cli PATH] [--runs N] [--jobs N] TREE
#
# The program is taken from --cli, else $LEAFTALLY_CLI, else
# build/release/cli/leaftally-cli. Without LibreOffice for
# bench/make_real_tree.sh, a tree of copies of tests/data does:
#   for i in $(seq 150); do mkdir -p /tmp/t/c$i; cp -r tests/data/* /tmp/t/c$i/; done
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
runs=7
jobs=1
while [ $# -gt 1 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--cli PATH] [--runs N] [--jobs N] TREE" >&2; exit 2; }
tree=$1
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One run of each first, so that both find the tree in the page cache.
"$cli" --exact --sizes --csv --no-progress -j "$jobs" "$tree" >/dev/null 2>&1 || true
for _ in $(seq "$runs"); do
    for mode in exact sizes; do
        extra=()
        [ "$mode" = sizes ] && extra=(--sizes)
        /usr/bin/time -f "%e %U %S %M" -a -o "$work/$mode" \
            "$cli" --exact "${extra[@]}" --csv --no-progress -j "$jobs" "$tree" \
            >/dev/null 2>/dev/null || true
    done
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for mode in exact sizes; do
    wall=$(awk '{print $1}' "$work/$mode" | median)
    cpu=$(awk '{printf "%.2f\n", $2 + $3}' "$work/$mode" | median)
    rss=$(awk '{print $4}' "$work/$mode" | sort -n | tail -1)
    echo "$mode $wall $cpu $rss" >>"$work/summary"
    printf '%-6s wall %6.2f s  cpu %6.2f s  peak RSS %7d KiB\n' "$mode" "$wall" "$cpu" "$rss"
done
awk 'NR == 1 {w = $2; c = $3; r = $4} NR == 2 {
    printf "sizes/exact: wall %.2fx, cpu %.2fx, peak RSS %.2fx\n", $2 / w, $3 / c, $4 / r}' \
    "$work/summary"
