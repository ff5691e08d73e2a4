#!/usr/bin/env bash
# Times `leaftally-cli --exact` against one `mutool run` process counting the
# same PDFs (MuPDF's mutool, Debian's mupdf-tools), and compares both counts
# with pdfinfo's.
#
#   bench/exact_vs_mutool.sh [--cli PATH] [--damaged N] TREE
#
# Every PDF under TREE is hard-linked (copied where that fails) into one flat
# folder, with damaged copies of the N largest (default 5): cut at three
# quarters (truncated), the cross-reference table and startxref removed
# (xref removed), and 160 bytes inserted after the header line so that
# every offset is wrong (shifted). Then, after one warm-up run each,
# hyperfine times (3 runs):
#   leaftally-cli --exact --csv --jobs 1 FOLDER
#   leaftally-cli --exact --csv FOLDER           (one worker per processor)
#   mutool run count.js FOLDER/*.pdf             (one process, one thread)
# and /usr/bin/time -v gives each one's peak RSS. Last, the counts: ours,
# mutool's and pdfinfo's (5 s per file), and qpdf --show-npages where
# pdfinfo and we disagree.
#
# Needs hyperfine, mutool, pdfinfo, qpdf and python3. The program is taken
# from --cli, else $LEAFTALLY_CLI, else build/release/cli/leaftally-cli.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
damaged=5
tree=""
while [ $# -gt 0 ]; do
    case $1 in
    --cli) cli=$2; shift 2 ;;
    --damaged) damaged=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) tree=$1; shift ;;
    esac
done
[ -n "$tree" ] || { echo "usage: $0 [--cli PATH] [--damaged N] TREE" >&2; exit 2; }
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pdfs=$work/pdfs
mkdir "$pdfs"
n=0
while IFS= read -r -d '' file; do
    n=$((n + 1))
    ln "$file" "$pdfs/$n.pdf" 2>/dev/null || cp "$file" "$pdfs/$n.pdf"
done < <(find "$tree" -type f -iname '*.pdf' -print0 | sort -z)

python3 - "$pdfs" "$damaged" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
files = sorted((os.path.getsize(os.path.join(folder, f)), f) for f in os.listdir(folder))
for _, name in files[-count:] if count else []:
    data = open(os.path.join(folder, name), 'rb').read()
    stem = name[:-4]
    open(os.path.join(folder, stem + '_truncated.pdf'), 'wb').write(data[:len(data) * 3 // 4])
    xref = data.rfind(b'\nxref')
    trailer = data.find(b'trailer', xref)
    if xref >= 0 and trailer > xref:
        cut = data[:xref + 1] + data[trailer:]
    else:
        cut = data
    cut = cut.replace(b'startxref', b'startxreg')
    open(os.path.join(folder, stem + '_xref_removed.pdf'), 'wb').write(cut)
    line = data.find(b'\n') + 1
    open(os.path.join(folder, stem + '_shifted.pdf'), 'wb').write(
        data[:line] + b'%' + b'junk' * 40 + b'\n' + data[line:])
EOF
echo "$(find "$pdfs" -name '*.pdf' | wc -l) PDFs, $(du -sh "$pdfs" | cut -f1)"

cat >"$work/count.js" <<'EOF'
for (var i = 0; i < scriptArgs.length; ++i) {
    var pages = "error";
    try { pages = new Document(scriptArgs[i]).countPages(); } catch (e) {}
    print(scriptArgs[i] + "\t" + pages);
}
EOF
mutool_cmd="mutool run $work/count.js $pdfs/*.pdf"
hyperfine --warmup 1 --runs 3 --style basic --export-markdown "$work/times.md" \
    -n "leaftally-cli --exact --jobs 1" "$cli --exact --csv --jobs 1 --no-progress $pdfs" \
    -n "leaftally-cli --exact" "$cli --exact --csv --no-progress $pdfs" \
    -n "mutool run (one process)" "$mutool_cmd" >/dev/null 2>&1
cat "$work/times.md"
for name in jobs1 default mutool; do
    case $name in
    jobs1) cmd="$cli --exact --csv --jobs 1 --no-progress $pdfs" ;;
    default) cmd="$cli --exact --csv --no-progress $pdfs" ;;
    mutool) cmd=$mutool_cmd ;;
    esac
    /usr/bin/time -v -o "$work/time" sh -c "$cmd" >"$work/$name.out" 2>/dev/null || true
    echo "$name: peak RSS $(awk -F': ' '/Maximum resident/ {printf "%.1f MiB", $2 / 1024}' "$work/time")"
done

python3 - "$work" "$pdfs" <<'EOF'
import csv, os, subprocess, sys
work, folder = sys.argv[1], sys.argv[2]
ours = {}
with open(os.path.join(work, 'jobs1.out'), newline='') as f:
    for row in csv.DictReader(f):
        ours[os.path.basename(row['path'])] = (row['pages'], row['counted'])
mutool = {}
for line in open(os.path.join(work, 'mutool.out')):
    path, _, pages = line.rstrip('\n').rpartition('\t')
    mutool[os.path.basename(path)] = pages

def pdfinfo(path):
    try:
        out = subprocess.run(['pdfinfo', path], capture_output=True, text=True, errors='replace', timeout=5).stdout
    except subprocess.TimeoutExpired:
        return 'timeout'
    for line in out.splitlines():
        if line.startswith('Pages:'):
            return line.split()[1]
    return 'error'

def qpdf(path):
    try:
        r = subprocess.run(['qpdf', '--show-npages', path], capture_output=True, text=True, errors='replace',
                           timeout=5)
        return r.stdout.strip() or 'error'
    except subprocess.TimeoutExpired:
        return 'timeout'

same = agree = agreeing = 0
rows = []
for name in sorted(ours):
    path = os.path.join(folder, name)
    ref = pdfinfo(path)
    pages, counted = ours[name]
    if pages == ref:
        same += 1
        continue
    q = qpdf(path)
    if q == ref and ref.isdigit():
        agreeing += 1
    rows.append((name, pages, counted, mutool.get(name, '?'), ref, q))
print(f'{same} of {len(ours)} PDFs counted as pdfinfo counts them')
print(f'{agreeing} disagreements where pdfinfo and qpdf give the same count')
if rows:
    print('file\tours\tcounted\tmutool\tpdfinfo\tqpdf')
    for row in rows:
        print('\t'.join(row))
EOF
