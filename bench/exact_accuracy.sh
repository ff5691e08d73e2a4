#!/usr/bin/env bash
# How `leaftally-cli --exact` counts damaged copies of real PDFs, beside
# MuPDF (mutool), pdfinfo and qpdf, and how long it and mutool take.
#
#   bench/exact_accuracy.sh [--cli [LABEL=]PATH]... [--sample N] [--seed S] [--jobs J]
#                           [--cache FILE] TREE
#
# --cli may be given more than once (say before=OLD --cli after=NEW): each
# program gets its rows in the table, beside the same reference tools, which
# run once. --cache keeps what pdfinfo, qpdf and mutool said (JSON, by
# damage kind, source file and size) for the next run of the same sample.
#
# N PDFs are picked from TREE (all of them with --sample 0; default 300, a
# seeded random pick, --seed default 20) and copied into a temporary folder,
# each with these damaged copies:
#   lost_xref   every "xref" keyword and /XRef type spoiled, every startxref
#               offset wrong (same lengths: the objects stay where they were;
#               a cross-reference stream then reads as any other stream)
#   shifted     200 bytes inserted after the header line: every offset wrong
#   cut_10      the last 10% cut off
#   cut_50      the last 50% cut off
# The undamaged count of a file is the one at least two of pdfinfo, qpdf and
# mutool give for the undamaged copy; files without one are left out (and
# said how many). For each damage kind and tool the table gives the files
# counted as undamaged ("same"), with more pages, with fewer, and unread
# (no count, or a timeout of 10 s); for --exact, how many of its counts were
# flagged (counted "estimate") and how many more-than-undamaged or wrong
# counts it called exact. "peers" counts the damaged files where pdfinfo,
# qpdf and mutool agree with each other and --exact says otherwise without a
# flag: the figure that should be 0. Last, the files behind the figures that
# should be 0: more pages than undamaged, exact and wrong, and any miss of
# --exact after a lost or shifted cross-reference.
#
# The time of each `leaftally-cli --exact --csv --jobs J` (default 1) and of one
# `mutool run` process over each folder is printed beside it (wall clock,
# one run each: a busy machine makes them rough; mutool's only when it is
# not taken from the cache).
#
# Needs python3, mutool, pdfinfo and qpdf. The program is taken from --cli,
# else $LEAFTALLY_CLI, else build/release/cli/leaftally-cli.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
clis=()
cache=""
sample=300
seed=20
jobs=1
tree=""
while [ $# -gt 0 ]; do
    case $1 in
    --cli) clis+=("$2"); shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) tree=$1; shift ;;
    esac
done
[ -n "$tree" ] || { echo "usage: $0 [--cli [LABEL=]PATH]... [--sample N] [--seed S] [--jobs J] [--cache FILE] TREE" >&2; exit 2; }
[ ${#clis[@]} -gt 0 ] || clis=("--exact=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}")
for cli in "${clis[@]}"; do
    [ -x "${cli#*=}" ] || { echo "no program at ${cli#*=} (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$tree" "$work" "$sample" "$seed" "$jobs" "$cache" "${clis[@]}" <<'EOF'
import csv, json, os, random, re, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

tree, work, sample, seed, jobs, cache = sys.argv[1:7]
sample, seed = int(sample), int(seed)
programs = []
for i, arg in enumerate(sys.argv[7:]):
    label, _, path = arg.rpartition('=')
    programs.append((label or ('--exact' if i == 0 else f'--exact {i + 1}'), path))
cached = {}
if cache and os.path.exists(cache):
    with open(cache) as f:
        cached = json.load(f)

pdfs = sorted(os.path.join(d, f) for d, _, fs in os.walk(tree) for f in fs
              if f.lower().endswith('.pdf'))
if sample and sample < len(pdfs):
    pdfs = sorted(random.Random(seed).sample(pdfs, sample))

def lost_xref(data):
    # Same lengths throughout: only the cross-reference is lost.
    data = re.sub(rb'(?<![A-Za-z])xref(?=[\s%])', b'xrXf', data)
    data = re.sub(rb'/XRef(?=[\s/<>\[\]()%])', b'/XRXf', data)
    def wrong(m):
        digits = m.group(2)
        return m.group(1) + (b'1' if set(digits) != {ord('1')} else b'2') * len(digits)
    return re.sub(rb'(startxref\s+)(\d+)', wrong, data)

def shifted(data):
    line = data.find(b'\n') + 1
    return data[:line] + b'%' + b'j' * 198 + b'\n' + data[line:]

kinds = {
    'undamaged': lambda d: d,
    'lost_xref': lost_xref,
    'shifted': shifted,
    'cut_10': lambda d: d[:len(d) * 9 // 10],
    'cut_50': lambda d: d[:len(d) // 2],
}
for kind, damage in kinds.items():
    os.mkdir(os.path.join(work, kind))
    for i, path in enumerate(pdfs):
        with open(path, 'rb') as f:
            data = f.read()
        with open(os.path.join(work, kind, f'{i:04d}.pdf'), 'wb') as f:
            f.write(damage(data))
print(f'{len(pdfs)} PDFs from {tree} (sample {sample or "all"}, seed {seed}), '
      f'{len(kinds) - 1} damaged copies each')

script = os.path.join(work, 'count.js')
with open(script, 'w') as f:
    f.write('for (var i = 0; i < scriptArgs.length; ++i) {\n'
            '    var pages = "error";\n'
            '    try { pages = new Document(scriptArgs[i]).countPages(); } catch (e) {}\n'
            '    print(scriptArgs[i] + "\\t" + pages);\n}\n')

def ours(cli, folder):
    start = time.monotonic()
    out = subprocess.run([cli, '--exact', '--csv', '--no-progress', '--jobs', jobs, folder],
                         capture_output=True, text=True).stdout
    seconds = time.monotonic() - start
    counts = {}
    for row in csv.DictReader(out.splitlines()):
        counts[os.path.basename(row['path'])] = (row['pages'], row['counted'] == 'exact')
    return counts, seconds

def mutool(folder):
    names = sorted(os.listdir(folder))
    counts = {}
    start = time.monotonic()
    # One process for all; a file that stops it is counted on its own.
    while True:
        rest = [os.path.join(folder, n) for n in names if n not in counts]
        if not rest:
            break
        try:
            out = subprocess.run(['mutool', 'run', script] + rest, capture_output=True,
                                 text=True, errors='replace', timeout=600).stdout
        except subprocess.TimeoutExpired:
            out = ''
        before = len(counts)
        for line in out.splitlines():
            path, _, pages = line.rpartition('\t')
            counts[os.path.basename(path)] = pages
        if len(counts) == before:
            counts[os.path.basename(rest[0])] = 'error'
    return counts, time.monotonic() - start

def one(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, errors='replace',
                              timeout=10).stdout
    except subprocess.TimeoutExpired:
        return ''

def pdfinfo(path):
    m = re.search(r'^Pages:\s+(\d+)', one(['pdfinfo', path]), re.M)
    return m.group(1) if m else 'error'

def qpdf(path):
    out = one(['qpdf', '--show-npages', path]).strip()
    return out if out.isdigit() else 'error'

def key(kind, n):
    path = pdfs[int(n[:4])]
    return f'{kind}:{path}:{os.path.getsize(path)}'

results = {}
for kind in kinds:
    folder = os.path.join(work, kind)
    names = sorted(os.listdir(folder))
    if all(key(kind, n) in cached for n in names):
        info = {n: cached[key(kind, n)][0] for n in names}
        q = {n: cached[key(kind, n)][1] for n in names}
        m = {n: cached[key(kind, n)][2] for n in names}
        mutool_seconds = None
    else:
        with ThreadPoolExecutor(2) as pool:
            info = dict(zip(names, pool.map(lambda n: pdfinfo(os.path.join(folder, n)), names)))
            q = dict(zip(names, pool.map(lambda n: qpdf(os.path.join(folder, n)), names)))
        m, mutool_seconds = mutool(folder)
        for n in names:
            cached[key(kind, n)] = [info[n], q[n], m.get(n, 'error')]
    ran = [ours(path, folder) for _, path in programs]
    results[kind] = (names, ran, m, info, q, mutool_seconds)
if cache:
    with open(cache, 'w') as f:
        json.dump(cached, f)

names, _, m, info, q, _ = results['undamaged']
reference = {}
for n in names:
    votes = [m.get(n), info.get(n), q.get(n)]
    for v in votes:
        if v and v.isdigit() and votes.count(v) >= 2:
            reference[n] = int(v)
            break
print(f'{len(reference)} of {len(names)} files have an undamaged count '
      '(two of pdfinfo, qpdf and mutool agree)\n')

def verdict(value, ref):
    if not (value and value.isdigit()):
        return 'unread'
    v = int(value)
    return 'same' if v == ref else 'more' if v > ref else 'fewer'

print(f'{"damage":10} {"tool":9} {"same":>5} {"more":>5} {"fewer":>5} {"unread":>6}'
      f' {"flagged":>7} {"exact>":>6} {"exact!=":>7} {"peers":>5} {"seconds":>8}')
wrong = []
for kind in kinds:
    names, ran, m, info, q, mutool_seconds = results[kind]
    for tool in [label for label, _ in programs] + ['mutool', 'pdfinfo', 'qpdf']:
        tally = {'same': 0, 'more': 0, 'fewer': 0, 'unread': 0}
        flagged = exact_more = exact_wrong = peers = 0
        for n in names:
            if n not in reference:
                continue
            ref = reference[n]
            mine = [label for label, _ in programs].index(tool) if tool not in (
                'mutool', 'pdfinfo', 'qpdf') else -1
            if mine >= 0:
                pages, exact = ran[mine][0].get(n, ('', False))
                value = pages if exact or pages != '0' else ''
                flagged += not exact
                if exact and verdict(pages, ref) != 'same':
                    exact_wrong += 1
                    exact_more += verdict(pages, ref) == 'more'
                    wrong.append((tool, kind, n, pages, ref))
                if (not exact) and verdict(pages, ref) == 'more':
                    wrong.append((tool, kind, n, pages + ' flagged', ref))
                # A lost or shifted cross-reference leaves every object in
                # the file: anything but the undamaged count is a miss.
                if kind in ('lost_xref', 'shifted') and verdict(value, ref) != 'same':
                    wrong.append((tool, kind, n, (pages or '-') + ('' if exact else ' flagged'),
                                  ref))
                if exact and info.get(n) == q.get(n) == m.get(n) \
                        and info.get(n, '').isdigit() and pages != info.get(n):
                    peers += 1
            else:
                value = {'mutool': m, 'pdfinfo': info, 'qpdf': q}[tool].get(n, '')
            tally[verdict(value, ref)] += 1
        mine = [label for label, _ in programs].index(tool) if tool not in (
            'mutool', 'pdfinfo', 'qpdf') else -1
        seconds = ran[mine][1] if mine >= 0 else mutool_seconds if tool == 'mutool' else None
        extra = (f' {flagged:7} {exact_more:6} {exact_wrong:7} {peers:5}' if mine >= 0
                 else f' {"":7} {"":6} {"":7} {"":5}')
        print(f'{kind:10} {tool:9} {tally["same"]:5} {tally["more"]:5} {tally["fewer"]:5}'
              f' {tally["unread"]:6}{extra} {"" if seconds is None else f"{seconds:8.1f}"}')
if wrong:
    print('\nCounts above the undamaged count, exact and not it, or missed after a lost or '
          'shifted cross-reference:')
    print('program\tdamage\tfile\tcount\tundamaged\tsource')
    for tool, kind, n, pages, ref in wrong:
        print(f'{tool}\t{kind}\t{n}\t{pages}\t{ref}\t{pdfs[int(n[:4])]}')
EOF
