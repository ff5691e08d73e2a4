#!/usr/bin/env bash
# How much of what --sizes adds to --exact is inflating object streams, the
# part no page-by-page reading can skip: runs `leaftally-cli --exact --csv`
# and `--exact --sizes --csv` on TREE with bench/lib/inflate_record.c
# preloaded, which records every zlib stream each inflates; inflates each
# record again alone (bench/lib/inflate_replay.c, the fastest of five runs);
# times both commands by turns (bench/interleaved_times.py, the median CPU
# seconds of RUNS runs each); and prints what --sizes inflates beyond
# --exact, and the ratio that inflating alone leaves no reading below:
# (--exact + the extra inflating) / --exact.
#
#   bench/sizes_floor.sh [--cli PATH] [--runs N] TREE
#
# Needs cc, libdeflate-dev and python3. Nothing is written into the
# checkout; the records (the compressed streams, as the file holds them) go
# to a folder under TMPDIR that is removed afterwards.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
runs=11
while [ $# -gt 1 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--cli PATH] [--runs N] TREE" >&2; exit 2; }
tree=$1
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
for tool in cc python3; do
    command -v "$tool" >/dev/null || { echo "sizes_floor.sh: needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/record.so" "$repo/bench/lib/inflate_record.c" -ldl
cc -O2 -o "$work/replay" "$repo/bench/lib/inflate_replay.c" -ldeflate

modes=(exact sizes)
for mode in "${modes[@]}"; do
    extra=()
    [ "$mode" = sizes ] && extra=(--sizes)
    LEAFTALLY_INFLATE_RECORD="$work/$mode.record" LD_PRELOAD="$work/record.so" \
        "$cli" --exact "${extra[@]}" --csv --no-progress -j 1 "$tree" >/dev/null 2>&1 || true
    [ -f "$work/$mode.record" ] || : >"$work/$mode.record"
    "$work/replay" "$work/$mode.record" 5 >"$work/$mode.inflate"
done
quoted_cli=$(printf '%q' "$cli")
quoted_tree=$(printf '%q' "$tree")
python3 "$repo/bench/interleaved_times.py" "$runs" \
    "exact=$quoted_cli --exact --csv --no-progress -j 1 $quoted_tree" \
    "sizes=$quoted_cli --exact --sizes --csv --no-progress -j 1 $quoted_tree" >"$work/times"
for mode in "${modes[@]}"; do
    cpu=$(awk -v m="$mode" '$1 == m {printf "%.4f", $5 / 1000}' "$work/times")
    read -r streams bytes seconds <"$work/$mode.inflate"
    printf '%-6s cpu %7.3f s; inflates %6d streams, %7.1f MB, alone %6.3f s\n' \
        "$mode" "$cpu" "$streams" "$(awk -v b="$bytes" 'BEGIN {print b / 1e6}')" "$seconds"
    echo "$cpu $seconds" >>"$work/summary"
done
awk 'NR == 1 {c = $1; i = $2} NR == 2 {
    printf "sizes/exact: %.2fx; the extra inflating alone: %.3f s, which leaves no reading below %.2fx\n",
        $1 / c, $2 - i, (c + $2 - i) / c}' "$work/summary"
