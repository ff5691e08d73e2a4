#!/usr/bin/env bash
# Compares the exact page counts of leaftally-cli with pdfinfo's, PDF by PDF,
# over a folder tree, and times both.
#
#   bench/exact_vs_pdfinfo.sh [--cli PATH] FOLDER
#       runs `leaftally-cli --exact --csv FOLDER` (and, for the timing, the
#       same without --exact), then pdfinfo and `qpdf --show-npages` on every
#       PDF of its output
#   bench/exact_vs_pdfinfo.sh --csv FILE
#       compares a CSV made already (by the command line program, or by
#       build/bench/bench/leaftally_exact_csv, whose extra columns
#       `milliseconds` and `estimate_milliseconds` time each file both ways)
#
# The program is taken from --cli, else $LEAFTALLY_CLI, else
# build/release/cli/leaftally-cli. The CSV is RFC 4180 with the header
# type,pages,kilobytes,path,counted (counted: exact or estimate); other
# columns are ignored. pdfinfo and qpdf get 5 s per file, as both can spin
# on damaged files. Reports:
#   - files where our count equals pdfinfo's, out of all PDFs
#   - the same over the files where pdfinfo and qpdf agree with each other
#   - every disagreement, with what each tool said
#   - the time of the program (with and without --exact) and of pdfinfo
# Needs python3, pdfinfo (poppler-utils) and qpdf.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
csv=""
folder=""
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --csv) csv=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) folder=$1; shift ;;
    esac
done
if [ -z "$csv" ] && [ -z "$folder" ]; then
    echo "usage: $0 [--cli PATH] FOLDER | --csv FILE" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

exact_seconds=""   # nanoseconds
estimate_seconds=""
if [ -z "$csv" ]; then
    [ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
    start=$(now)
    "$cli" --csv "$folder" >/dev/null 2>&1 || true
    estimate_seconds=$(( $(now) - start ))
    start=$(now)
    "$cli" --exact --csv "$folder" >"$work/exact.csv" 2>"$work/exact.err" || true
    exact_seconds=$(( $(now) - start ))
    csv=$work/exact.csv
fi

python3 - "$csv" "$folder" "$exact_seconds" "$estimate_seconds" <<'PY'
import csv
import os
import subprocess
import sys
import time

csv_path, folder, exact_seconds, estimate_seconds = sys.argv[1:5]


def run_pages(command, success=(0,)):
    """Runs a tool under `timeout 5`; returns (its output or None, seconds)."""
    start = time.monotonic()
    try:
        done = subprocess.run(["timeout", "5"] + command, capture_output=True, text=True,
                              errors="replace")
    except OSError:
        return None, 0.0
    seconds = time.monotonic() - start
    if done.returncode not in success:
        return None, seconds
    return done.stdout, seconds


def pdfinfo_pages(path):
    out, seconds = run_pages(["pdfinfo", path])
    if out is not None:
        for line in out.splitlines():
            if line.startswith("Pages:"):
                try:
                    return int(line.split()[1]), seconds
                except (IndexError, ValueError):
                    break
    return None, seconds


def qpdf_pages(path):
    # qpdf exits with 3 when it succeeded with warnings (a repaired file).
    out, _ = run_pages(["qpdf", "--show-npages", path], success=(0, 3))
    try:
        return int(out.strip()) if out is not None else None
    except ValueError:
        return None


with open(csv_path, newline="", encoding="utf-8", errors="surrogateescape") as f:
    reader = csv.DictReader(f)
    missing = {"type", "pages", "path", "counted"} - set(reader.fieldnames or [])
    if missing:
        sys.exit("CSV lacks the columns: " + ", ".join(sorted(missing)))
    rows = [r for r in reader if (r.get("type") or "").strip().upper() == "PDF"]

total = agree = both = agree_both = exact = 0
exact_ms = estimate_ms = 0.0
big = [0, 0]  # files over 10 MB: how many, and on how many the exact count was faster
pdfinfo_seconds = 0.0
slowest = None
disagreements = []
for row in rows:
    path = row["path"]
    if not os.path.isabs(path) and folder and not os.path.exists(path):
        path = os.path.join(folder, path)
    try:
        ours = int(row["pages"])
    except ValueError:
        ours = None
    total += 1
    exact += row["counted"].strip() == "exact"
    if row.get("milliseconds"):
        ms = float(row["milliseconds"])
        exact_ms += ms
        if slowest is None or ms > slowest[0]:
            slowest = (ms, path)
        if row.get("estimate_milliseconds"):
            estimate_ms += float(row["estimate_milliseconds"])
            if int(row.get("kilobytes") or 0) > 10 * 1024:
                big[0] += 1
                big[1] += ms < float(row["estimate_milliseconds"])
    info, seconds = pdfinfo_pages(path)
    pdfinfo_seconds += seconds
    qpdf = qpdf_pages(path)
    if info is not None and info == ours:
        agree += 1
    if info is not None and info == qpdf:
        both += 1
        agree_both += info == ours
    if info is None or info != ours:
        disagreements.append((path, ours, row["counted"], info, qpdf, row.get("reason", "")))


def show(n):
    return "-" if n is None else str(n)


print("PDF files: %d (%d counted exactly, %d estimated)" % (total, exact, total - exact))
print("agree with pdfinfo: %d / %d" % (agree, total))
print("agree where pdfinfo and qpdf agree: %d / %d" % (agree_both, both))
if disagreements:
    print("disagreements (ours, how counted, pdfinfo, qpdf; - = failed or timed out):")
    for path, ours, counted, info, qpdf, reason in disagreements:
        note = " [%s]" % reason if reason else ""
        print("  %s: %s %s, pdfinfo %s, qpdf %s%s" % (path, show(ours), counted, show(info),
                                                      show(qpdf), note))
if exact_seconds:
    print("time of leaftally-cli --exact: %.2f s" % (int(exact_seconds) / 1e9))
if estimate_seconds:
    print("time of leaftally-cli (estimate): %.2f s" % (int(estimate_seconds) / 1e9))
if slowest:
    print("exact counts: %.2f s in all, slowest file %.1f ms (%s)"
          % (exact_ms / 1000, slowest[0], slowest[1]))
if estimate_ms:
    print("estimates: %.2f s in all" % (estimate_ms / 1000))
    print("files over 10 MB: %d, exact count faster than the estimate on %d" % tuple(big))
print("time of pdfinfo over the same files: %.2f s" % pdfinfo_seconds)
PY
