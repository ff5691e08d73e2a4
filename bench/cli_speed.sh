#!/usr/bin/env bash
# Times leaftally-cli over folder trees next to what else could count them:
# with --jobs 1 and with the default jobs, a loop of pdfinfo and a loop of
# qpdf --show-npages over the tree's PDF files, and two floors: find over the
# tree and reading every file that ends in pdf or ppt, in any case, once with
# cat; and bench/count_tree_floor.c, one walk in C doing the same with one
# open, fstat, read and close per file. Then prints the ratios that matter:
#   pdfinfo loop / cli default     at least 20
#   cli --jobs 1 / floor           at most 1.3
#   cli --jobs 1 / C floor         at most 1.5
#   cli --jobs 1 / cli default     at least 1.6 (on two processors, large files)
#   cli default / cli --jobs 1     at most 1 (small files: no slower with workers)
#
#   bench/cli_speed.sh [DIR...]
#
# Without DIR it times two trees, made once and kept: 3,000 real PDF and PPT
# files in /tmp/leaftally-real-tree (bench/make_real_tree.sh, about 5
# minutes) and 100,000 small files in /tmp/leaftally-small-tree. The CLI and
# the floor are run 3 times each after one warm-up run, so the tree is in the
# page cache, then the two loops 3 times each. The loops have no warm-up run
# of their own: the cache is warm by then, and a loop costs one process per
# file (about 50 ms for pdfinfo on a busy two-core machine, so one pass over
# the small tree's 33,334 PDF files takes half an hour).
#
# Environment: RUNS (runs of each command, default 3), LOOP_RUNS (runs of the
# loops, default RUNS; 0 leaves the loops out), LEAFTALLY_CLI (default
# build/release/cli/leaftally-cli, built when missing), LEAFTALLY_BENCH_OUT
# (where the results go, default build/cli_speed: hyperfine's JSON and a
# markdown table per tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
runs=${RUNS:-3}
loop_runs=${LOOP_RUNS:-$runs}
out=${LEAFTALLY_BENCH_OUT:-$repo/build/cli_speed}

if [ -n "${LEAFTALLY_CLI:-}" ]; then
  cli=$LEAFTALLY_CLI
else
  cli=$repo/build/release/cli/leaftally-cli
  if [ ! -x "$cli" ]; then
    (cd "$repo" && cmake --preset release >/dev/null &&
      cmake --build --preset release -j2 >/dev/null)
  fi
fi
if [ ! -x "$cli" ]; then
  echo "error: no leaftally-cli at $cli (set LEAFTALLY_CLI)" >&2
  exit 1
fi
tools="hyperfine python3 cc"
[ "$loop_runs" -gt 0 ] && tools="$tools pdfinfo qpdf"
for tool in $tools; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: $tool is missing" >&2
    exit 1
  fi
done

if [ $# -eq 0 ]; then
  "$here/make_real_tree.sh" /tmp/leaftally-real-tree
  "$here/make_real_tree.sh" --small /tmp/leaftally-small-tree
  set -- /tmp/leaftally-real-tree /tmp/leaftally-small-tree
fi
mkdir -p "$out"
floor=$out/count_tree_floor
cc -O2 -o "$floor" "$here/count_tree_floor.c"

for dir in "$@"; do
  if [ ! -d "$dir" ]; then
    echo "error: $dir is not a folder" >&2
    exit 1
  fi
  name=$(basename "$(cd "$dir" && pwd)")
  q=$(printf '%q' "$dir")
  qcli=$(printf '%q' "$cli")
  matching="find $q -type f \\( -iname '*pdf' -o -iname '*ppt' \\) -print0"
  pdfs="find $q -type f -iname '*pdf' -print0"
  echo
  echo "== $dir: $(find "$dir" -type f | wc -l) files, of them" \
    "$(eval "$pdfs" | tr -dc '\0' | wc -c) PDF and" \
    "$(eval "$matching" | tr -dc '\0' | wc -c) matching; $(du -sh "$dir" | cut -f1)"
  echo "-- $cli --no-progress $dir"
  "$cli" --no-progress "$dir" || echo "(exit status $?)"
  if [ -f "$dir/manifest.tsv" ]; then
    echo "-- the manifest's totals (files, pages, bytes):"
    awk -F'\t' 'NR > 1 && $1 != "-" { f[$1]++; p[$1] += $2; b[$1] += $3 }
      END { for (k in f) printf "   %s %d %d %d\n", k, f[k], p[k], b[k] }' "$dir/manifest.tsv"
  fi

  # xargs exits 123 when some pdfinfo or qpdf call failed: the small tree's
  # stand-in files are no PDF that either reads, and each call still counts.
  hyperfine --shell=bash --warmup 1 --runs "$runs" --style basic \
    --export-json "$out/$name-cli.json" \
    -n floor "$matching | xargs -0 cat >/dev/null" \
    -n "C floor" "$(printf '%q' "$floor") $q >/dev/null" \
    -n "cli --jobs 1" "$qcli --jobs 1 --no-progress $q >/dev/null" \
    -n "cli default" "$qcli --no-progress $q >/dev/null"
  rm -f "$out/$name-loops.json"
  if [ "$loop_runs" -gt 0 ]; then
    hyperfine --shell=bash --runs "$loop_runs" --style basic \
      --export-json "$out/$name-loops.json" \
      -n "pdfinfo loop" "$pdfs | xargs -0 -n1 pdfinfo >/dev/null 2>&1 || [ \$? -eq 123 ]" \
      -n "qpdf loop" "$pdfs | xargs -0 -n1 qpdf --show-npages >/dev/null 2>&1 || [ \$? -eq 123 ]"
  fi

  python3 - "$out/$name" "$dir" "$(nproc)" <<'PY'
import json, os, sys
base, folder, cpus = sys.argv[1], sys.argv[2], sys.argv[3]
results = {}
for part in ("cli", "loops"):
    if not os.path.exists(base + "-" + part + ".json"):
        continue
    with open(base + "-" + part + ".json") as f:
        for r in json.load(f)["results"]:
            results[r["command"]] = r
order = [n for n in ("floor", "C floor", "cli --jobs 1", "cli default", "pdfinfo loop",
                     "qpdf loop") if n in results]
lines = ["Tree: %s (%s processors)" % (folder, cpus), "",
         "| command | mean s | ± s | min s | max s | runs |", "|---|---:|---:|---:|---:|---:|"]
for name in order:
    r = results[name]
    lines.append("| %s | %.3f | %.3f | %.3f | %.3f | %d |" % (
        name, r["mean"], r["stddev"] or 0, r["min"], r["max"], len(r["times"])))
mean = {k: v["mean"] for k, v in results.items()}
lines += ["", "| ratio | value | goal |", "|---|---:|---|"]
for a, b, goal, ok in (
        ("pdfinfo loop", "cli default", "≥ 20", lambda x: x >= 20),
        ("cli --jobs 1", "floor", "≤ 1.3", lambda x: x <= 1.3),
        ("cli --jobs 1", "C floor", "≤ 1.5", lambda x: x <= 1.5),
        ("cli --jobs 1", "cli default", "≥ 1.6 (large files)", lambda x: x >= 1.6),
        ("cli default", "cli --jobs 1", "≤ 1 (small files), within the noise", None),
        ("qpdf loop", "cli default", "", None)):
    if a not in mean or b not in mean:
        continue
    x = mean[a] / mean[b]
    verdict = "" if ok is None else (" (met)" if ok(x) else " (missed)")
    lines.append("| %s / %s | %.2f | %s%s |" % (a, b, x, goal, verdict))
text = "\n".join(lines) + "\n"
with open(base + ".md", "w") as f:
    f.write(text)
print()
print(text, end="")
PY
  echo "(results: $out/$name.md and $out/$name-*.json)"
done
