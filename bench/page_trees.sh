#!/usr/bin/env bash
# Times `leaftally-cli --exact` on PDFs whose page tree or object streams
# are large (bench/lib/page_tree_pdf.py), one file per run under
# /usr/bin/time -v, and prints per file: CPU seconds (user + system), peak
# RSS, the CSV row's pages and whether they are exact. Marks with "!!" a
# file over 2 s or 64 MiB (0.5 s for files of 10 MB or less). With
# --sizes, the count is `--exact --sizes`, and the pages by size follow.
#
#   bench/page_trees.sh [--cli PATH] [--keep DIR] [--sizes]
#
# --keep DIR makes the files once into DIR and reuses them (a few minutes
# of Python for the million-page ones). The program is taken from --cli,
# else $LEAFTALLY_CLI, else build/release/cli/leaftally-cli.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
keep=""
sizes=()
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --sizes) sizes=(--sizes); shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: $0 [--cli PATH] [--keep DIR] [--sizes]" >&2; exit 2 ;;
    esac
done
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "page_trees.sh: needs /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=${keep:-$work/files}
mkdir -p "$files"
make() {
    local name=$1
    shift
    [ -e "$files/$name.pdf" ] || python3 "$repo/bench/lib/page_tree_pdf.py" "$files/$name.pdf" "$@" \
        >"$files/$name.expected"
}
make objstm_65542 objstm 65542 10
make objstm_65542_wrong_count objstm 65542 10 --wrong-count
make flat_1M flat 1000000
make flat_1M_wrong_count flat 1000000 --wrong-count
make flat_1M_objstm_wrong_count flat 1000000 --wrong-count --objstm
make deep_100k_wrong_count deep 100000 --wrong-count
make shared_8x10 shared 8 10

printf '%-28s %9s %8s %9s %9s %-8s %s\n' file MB cpu_s "peak MiB" pages counted "expected, sizes"
for file in "$files"/*.pdf; do
    one=$work/one
    rm -rf "$one"
    mkdir "$one"
    ln -s "$file" "$one/"
    /usr/bin/time -v -o "$work/time" "$cli" --exact "${sizes[@]}" --csv --jobs 1 --no-progress "$one" \
        >"$work/out" 2>"$work/err" || true
    cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {print u + s}' "$work/time")
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    bytes=$(stat -L -c %s "$file")
    row=$(tail -n 1 "$work/out")
    pages=$(echo "$row" | cut -d, -f2)
    counted=$(echo "$row" | cut -d, -f5)
    flag=""
    awk -v c="$cpu" -v k="$kib" -v b="$bytes" \
        'BEGIN { exit !(c > (b <= 10000000 ? 0.5 : 2) || k > 64 * 1024) }' && flag="!!"
    printf '%-28s %9.1f %8.2f %9.1f %9s %-8s %s %s %s\n' "$(basename "$file" .pdf)" \
        "$(echo "$bytes / 1000000" | bc -l)" "$cpu" "$(echo "$kib / 1024" | bc -l)" "$pages" \
        "$counted" "$(cat "${file%.pdf}.expected")" "$flag" "$(echo "$row" | cut -s -d, -f6)"
done
