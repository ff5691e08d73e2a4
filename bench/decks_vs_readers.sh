#!/usr/bin/env bash
# Holds the exact slide count of real decks against what two compound-file
# readers make of the same files: olefile (python3-olefile) and libgsf's gsf
# tool (libgsf-bin). A deck both read whole (every stream of it, to its
# declared size) must be counted exactly; the decks where that fails are
# listed with what our reading said.
#
#   bench/decks_vs_readers.sh [--cli PATH] TREE
#
# Every .ppt/.pps/.pot under TREE is counted by
#   leaftally-cli --exact --csv --jobs 1 DIR   (DIR holding only that deck)
# Needs python3-olefile and libgsf-bin. The program is taken from --cli, else
# $LEAFTALLY_CLI, else build/release/cli/leaftally-cli.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
tree=""
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) tree=$1; shift ;;
    esac
done
[ -n "$tree" ] || { echo "usage: $0 [--cli PATH] TREE" >&2; exit 2; }
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
command -v gsf >/dev/null || { echo "gsf is missing (apt-get install libgsf-bin)" >&2; exit 2; }
/usr/bin/python3 -c 'import olefile' 2>/dev/null ||
    { echo "olefile is missing (apt-get install python3-olefile)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$cli" "$tree" "$work" <<'EOF'
import os, subprocess, sys
import olefile

cli, tree, work = sys.argv[1:4]

def olefile_whole(path):
    """The streams olefile reads whole, by name and size; None if it cannot."""
    try:
        ole = olefile.OleFileIO(path)
        streams = {}
        for entry in ole.listdir(streams=True, storages=False):
            name = "/".join(entry)
            size = ole.get_size(entry)
            if len(ole.openstream(entry).read()) != size:
                return None
            streams[name] = size
        ole.close()
        return streams
    except Exception:
        return None

def gsf_whole(path, streams):
    """Whether gsf lists the file and gives every stream olefile gave, whole."""
    if subprocess.run(["gsf", "list", path], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        return False
    for name, size in streams.items():
        run = subprocess.run(["gsf", "cat", path, name], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        if run.returncode != 0 or len(run.stdout) != size:
            return False
    return True

def ours(path):
    alone = os.path.join(work, "alone")
    os.makedirs(alone, exist_ok=True)
    link = os.path.join(alone, "deck.ppt")
    subprocess.run(["cp", path, link], check=True)
    out = subprocess.run([cli, "--exact", "--csv", "--jobs", "1", "--no-progress", alone],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         errors="replace")
    os.unlink(link)
    # Why a deck is not counted exactly: "PATH: REASON; its pages are estimated".
    reason = out.stderr.strip().rsplit(": ", 1)[-1].split(";")[0] if out.stderr.strip() else ""
    for line in out.stdout.splitlines()[1:]:
        cells = line.split(",")
        if cells and cells[0] == "PPT":
            return cells[1], cells[-1], reason
    return "?", "not counted", reason

decks = sorted(os.path.join(d, n) for d, _, names in os.walk(tree) for n in names
               if n.lower().endswith((".ppt", ".pps", ".pot")))
both = exact = 0
misses = []
for path in decks:
    streams = olefile_whole(path)
    # Only files with a presentation stream at the top are decks to count.
    whole = streams is not None and "PowerPoint Document" in streams and gsf_whole(path, streams)
    pages, counted, reason = ours(path)
    if whole:
        both += 1
        if counted == "exact":
            exact += 1
        else:
            misses.append((path, pages, counted, reason))
print("%d files under %s; %d decks read whole by olefile and libgsf, %d of those counted exactly"
      % (len(decks), tree, both, exact))
for path, pages, counted, reason in misses:
    print("  not exact: %s (%s pages, %s: %s)" % (os.path.relpath(path, tree), pages, counted,
                                                   reason))
EOF
