#!/usr/bin/env bash
# Holds the page sizes of `leaftally-cli --exact --sizes` against pdfinfo's,
# PDF by PDF, over a folder tree.
#
#   bench/sizes_vs_pdfinfo.sh [--cli PATH] FOLDER
#
# pdfinfo -f 1 -l N gives every page's size (its crop box, in points); each is
# named by the same rule as ours (the standard sheet within 2 mm on each
# side, else W x H in whole millimetres) and tallied per file. Reports the
# files whose tallies agree, out of those that pdfinfo reads and we count
# exactly, and lists every disagreement. pdfinfo gets 10 s per file.
# The program is taken from --cli, else $LEAFTALLY_CLI, else
# build/release/cli/leaftally-cli. Needs python3 and pdfinfo (poppler-utils).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
if [ "${1:-}" = --cli ]; then
    cli=$2
    shift 2
fi
[ $# -eq 1 ] || { echo "usage: $0 [--cli PATH] FOLDER" >&2; exit 2; }
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" --exact --sizes --csv --no-progress "$1" >"$work/ours.csv" 2>/dev/null || true
python3 "$repo/bench/lib/sizes_vs_pdfinfo.py" "$work/ours.csv"
