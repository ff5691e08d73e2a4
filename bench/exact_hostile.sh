#!/usr/bin/env bash
# Runs `leaftally-cli --exact` on each hostile file of tests/hostile_files.cpp
# and each sample of tests/data/exact, one file per run (each in a folder of
# its own), under /usr/bin/time -v, and prints per file: seconds, peak RSS,
# pages, exact or estimate, and the reason given on stderr. Marks with "!!"
# any file over 0.5 s or 256 MiB.
#
#   bench/exact_hostile.sh [--cli PATH] [--keep DIR]
#
# The hostile files take about half a minute to make (gigabytes of zeros
# are deflated for the bombs); --keep DIR makes them once into DIR and
# reuses them. The program is taken from --cli, else $LEAFTALLY_CLI, else
# build/release/cli/leaftally-cli; the generator from build/check (built
# when missing).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
keep=""
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: $0 [--cli PATH] [--keep DIR]" >&2; exit 2 ;;
    esac
done
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
hostile=${keep:-$work/hostile}
if [ ! -e "$hostile/self_kid.pdf" ]; then
    mkdir -p "$hostile"
    generator=$repo/build/check/tests/make_hostile_files
    if [ ! -x "$generator" ]; then
        cmake --preset check >/dev/null
        cmake --build --preset check -j2 --target make_hostile_files >/dev/null
    fi
    "$generator" "$hostile"
fi

printf '%-36s %8s %9s %10s %-8s %s\n' file seconds "peak MiB" pages counted reason
for file in "$hostile"/* "$repo"/tests/data/exact/*; do
    one=$work/one
    rm -rf "$one"
    mkdir "$one"
    cp "$file" "$one/"
    /usr/bin/time -v -o "$work/time" "$cli" --exact --csv --jobs 1 --no-progress "$one" \
        >"$work/out" 2>"$work/err" || true
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' \
        "$work/time")
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    row=$(tail -n 1 "$work/out")
    pages=$(echo "$row" | cut -d, -f2)
    counted=$(echo "$row" | awk -F, '{print $NF}')
    reason=$(sed -n 's/^leaftally-cli: [^:]*: //p' "$work/err" | head -n 1)
    flag=""
    awk -v s="$seconds" -v k="$kib" 'BEGIN { exit !(s > 0.5 || k > 256 * 1024) }' && flag="!!"
    printf '%-36s %8.2f %9.1f %10s %-8s %s %s\n' "$(basename "$file")" "$seconds" \
        "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$pages" "$counted" "$reason" "$flag"
done
