#!/usr/bin/env bash
# Holds `leaftally-cli --exact --jobs 1` against one `mutool run` process
# (MuPDF's mutool, Debian's mupdf-tools) file by file, and lists the files of
# a tree that cost us most against mutool, by CPU time and by peak RSS.
#
#   bench/worst_vs_mutool.sh [--cli PATH] [--top N] [--no-total] TREE
#
# Each PDF under TREE is counted alone, in a process of its own, by both
# programs (user + system CPU seconds, peak RSS, through /usr/bin/time):
#   leaftally-cli --exact --csv --jobs 1 DIR     (DIR holding only that file)
#   mutool run count.js FILE                     (opens it and counts pages)
# and the N (default 15) files with the highest CPU ratio, then those with the
# highest peak RSS, are listed with both programs' figures and page counts.
# A file's figures include each program's start-up, measured on a one-page
# file and taken off before files are ranked: the lists rank what reading
# the file costs us beyond what it costs mutool. The files that rank worst
# are timed five times more, beside the small file, and keep the least of
# each figure. Last, unless --no-total, the tree as a whole:
# `leaftally-cli --exact --csv --jobs 1 TREE` against one `mutool run` over
# every file, CPU and peak RSS of each.
#
# Needs mutool and python3. The program is taken from --cli, else
# $LEAFTALLY_CLI, else build/release/cli/leaftally-cli.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
top=15
total=1
tree=""
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    --no-total) total=0; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) tree=$1; shift ;;
    esac
done
[ -n "$tree" ] || { echo "usage: $0 [--cli PATH] [--top N] [--no-total] TREE" >&2; exit 2; }
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
command -v mutool >/dev/null || { echo "mutool is missing (apt-get install mupdf-tools)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$cli" "$tree" "$top" "$total" "$work" "$repo" <<'EOF'
import os, subprocess, sys

cli, tree, top, total, work, repo = (sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1",
                                     sys.argv[5], sys.argv[6])
script = os.path.join(work, "count.js")
with open(script, "w") as f:
    f.write("for (var i = 0; i < scriptArgs.length; ++i) {\n"
            "    var pages = 'error';\n"
            "    try { pages = new Document(scriptArgs[i]).countPages(); } catch (e) {}\n"
            "    print(pages);\n"
            "}\n")

def timed(argv):
    """CPU seconds, peak RSS in MiB and stdout of one process: the CPU time
    to the microsecond from the rusage of /usr/bin/time, which runs it (and
    spends next to nothing itself), the peak RSS as /usr/bin/time gives it
    (this script's own, which a process forked from it starts with, is not
    counted there)."""
    times = os.path.join(work, "time")
    with open(os.path.join(work, "out"), "w+") as out, open(os.path.join(work, "err"), "w+") as err:
        child = subprocess.Popen(["/usr/bin/time", "-o", times, "-f", "%M"] + argv, stdout=out,
                                 stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text, errors = out.read(), err.read()
    if argv[0] == cli and child.returncode not in (0, 1):
        sys.exit("%s failed (%d): %s" % (cli, child.returncode, errors.strip()))
    rss = int(open(times).read().split()[-1])
    return usage.ru_utime + usage.ru_stime, rss / 1024.0, text

def our_pages(csv):
    for line in csv.splitlines():
        cells = line.split(",")
        if len(cells) > 2 and cells[0].strip('"').lower() == "pdf":
            return cells[1]
    return "?"

files = sorted(os.path.join(d, n) for d, _, names in os.walk(tree) for n in names
               if n.lower().endswith(".pdf"))
alone = os.path.join(work, "alone")

def measure(path, runs=1, tiny_file=None):
    """Both programs on the file `path` alone, the least of `runs` runs; with
    `tiny_file`, each run times that file too, and the row keeps the least
    of those as its own start-up figures (the load of a busy machine comes
    and goes: a file is held to the start-up measured beside it)."""
    os.makedirs(alone, exist_ok=True)
    link = os.path.join(alone, "file.pdf")
    try:
        os.link(path, link)
    except OSError:
        subprocess.run(["cp", path, link], check=True)
    # Both read the file from the page cache: read once before either runs.
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass
    ours, theirs, our_tiny, their_tiny = [], [], [], []
    for _ in range(runs):
        ours.append(timed([cli, "--exact", "--csv", "--jobs", "1", "--no-progress", alone]))
        theirs.append(timed(["mutool", "run", script, path]))
        if tiny_file:
            our_tiny.append(timed([cli, "--exact", "--csv", "--jobs", "1", "--no-progress",
                                   os.path.dirname(tiny_file)]))
            their_tiny.append(timed(["mutool", "run", script, tiny_file]))
    os.unlink(link)
    row = [path, min(r[0] for r in ours), min(r[1] for r in ours), our_pages(ours[0][2]),
           min(r[0] for r in theirs), min(r[1] for r in theirs), theirs[0][2].strip() or "?"]
    if tiny_file:
        row += [min(r[0] for r in our_tiny), min(r[1] for r in our_tiny),
                min(r[0] for r in their_tiny), min(r[1] for r in their_tiny)]
    return tuple(row)

rows = [measure(path) for path in files]

def ratio(a, b):
    return a / max(b, 0.001)

def show(title, key):
    # Each program's figures, then what it spent beyond its start-up.
    print("\n" + title)
    print("%8s %8s %6s | %8s %8s %6s | %8s %8s | %6s %6s  %s" % (
        "ours s", "mutool s", "ratio", "ours MiB", "mutool", "ratio", "ours+ ms", "mutool+",
        "ours", "mutool", "file"))
    for r in sorted(rows, key=key, reverse=True)[:top]:
        path, cpu, rss, pages, mcpu, mrss, mpages = r[:7]
        print("%8.3f %8.3f %6.2f | %8.1f %8.1f %6.2f | %8.1f %8.1f | %6s %6s  %s" % (
            cpu, mcpu, ratio(cpu, mcpu), rss, mrss, rss / mrss, 1000 * (cpu - r[7]),
            1000 * (mcpu - r[9]), pages, mpages, os.path.relpath(path, tree)))

# What each program costs to start and count a small one-page file that
# has its objects in an object stream (so that both have inflated a stream
# once): what a file costs beyond it is what it costs to read.
tiny = os.path.join(work, "tiny")
os.makedirs(tiny)
subprocess.run([sys.executable, os.path.join(repo, "scripts/tools/cairo_objstm_pdf.py"),
                os.path.join(tiny, "tiny.pdf"), "40", "3000"], check=True, stdout=subprocess.DEVNULL)
base = [min(timed([cli, "--exact", "--csv", "--jobs", "1", "--no-progress", tiny])[i]
            for _ in range(5)) for i in (0, 1)]
mbase = [min(timed(["mutool", "run", script, os.path.join(tiny, "tiny.pdf")])[i]
             for _ in range(5)) for i in (0, 1)]
# Each row's start-up figures: the ones measured at first, for all.
rows = [r + (base[0], base[1], mbase[0], mbase[1]) for r in rows]
cpu_rank = lambda r: ((r[1] - r[7]) - (r[4] - r[9]), r[1])
rss_rank = lambda r: ((r[2] - r[8]) - (r[5] - r[10]), r[2])
# One run of a few milliseconds is as much noise as cost on a busy machine:
# the files that rank worst on one run are timed five times more, each time
# beside the small file, and keep the least of each figure.
again = {r[0] for key in (cpu_rank, rss_rank) for r in sorted(rows, key=key, reverse=True)[:3 * top]}
tiny_file = os.path.join(tiny, "tiny.pdf")
rows = [measure(r[0], 5, tiny_file) if r[0] in again else r for r in rows]
print("%d PDFs under %s" % (len(rows), tree))
print("start-up (a small one-page file): ours %.3f s, %.1f MiB; mutool %.3f s, %.1f MiB"
      % (base[0], base[1], mbase[0], mbase[1]))
show("Worst by CPU beyond start-up, against mutool's (each file a process of its own):",
     cpu_rank)
show("Worst by peak RSS beyond start-up, against mutool's:", rss_rank)
over_cpu = [r for r in rows if cpu_rank(r)[0] > 0.002]
over_rss = [r for r in rows if rss_rank(r)[0] > 1.0]
print("\nfiles costing more CPU than mutool beyond start-up (by 2 ms or more): %d; "
      "more peak RSS (by 1 MiB or more): %d" % (len(over_cpu), len(over_rss)))
differ = [r for r in rows if r[3] != r[6]]
print("files whose page counts differ from mutool's: %d" % len(differ))
for r in differ[:10]:
    print("  %s: ours %s, mutool %s" % (os.path.relpath(r[0], tree), r[3], r[6]))
print("largest peak RSS of ours: %.1f MiB (mutool's: %.1f MiB)"
      % (max((r[2] for r in rows), default=0), max((r[5] for r in rows), default=0)))
print("sum of per-file CPU: ours %.2f s, mutool %.2f s" % (sum(r[1] for r in rows),
                                                           sum(r[4] for r in rows)))

if total:
    ours = timed([cli, "--exact", "--csv", "--jobs", "1", "--no-progress", tree])
    theirs = timed(["mutool", "run", script] + files)
    print("\nwhole tree: leaftally-cli --exact --jobs 1: %.2f s CPU, %.1f MiB peak RSS" % ours[:2])
    print("            one mutool run process:        %.2f s CPU, %.1f MiB peak RSS" % theirs[:2])
    print("            ratio %.2f CPU, %.2f peak RSS" % (ours[0] / theirs[0], ours[1] / theirs[1]))
EOF
