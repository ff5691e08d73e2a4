#!/usr/bin/env bash
# The user guide's recipe for an archive too big for one count: the list split
# over jobs by GNU parallel, each job's CSV report added up by --sum, here
# with every job on this machine (--sshlogin :). The sum must be what one
# count of the whole list says, in every format, names with newlines and
# spaces included.
# Usage: cli_parallel.sh LEAFTALLY_CLI DATA_DIR
set -euo pipefail

cli=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p archive/a archive/b
for i in $(seq 1 120); do
  cp "$data/ten_pages.pdf" "archive/a/doc $i.pdf"
done
for i in $(seq 1 15); do
  cp "$data/five_slides.ppt" "archive/b/deck-$i.PPT"
done
printf '%%PDF-1.4\n1 0 obj << /Type /Page >> endobj\n' >"archive/b/new
line.pdf"
find archive -type f -print0 >list

status=0
for format in "" --csv --json --jsonl; do
  # shellcheck disable=SC2086 # an empty format is no argument
  "$cli" --files-from list -0 $format >one.out
  # The recipe: -k keeps the jobs' reports in the list's order.
  # shellcheck disable=SC2086
  parallel --will-cite --pipe --recend '\0' --block 2k -k --sshlogin : \
    "$cli" --files-from - -0 --csv <list | "$cli" --sum - $format >sum.out
  jobs=$(parallel --will-cite --pipe --recend '\0' --block 2k -k --sshlogin : \
    "$cli" --files-from - -0 --csv <list | grep -c '^type,')
  if [ "$jobs" -lt 2 ]; then
    echo "FAIL: the list went to $jobs job(s), not several" >&2
    status=1
  fi
  if [ "$format" = --json ]; then
    # The head names the reports rather than the list.
    python3 - one.out sum.out <<'PY' || status=1
import json, sys
one, total = (json.load(open(name)) for name in sys.argv[1:])
for key in ("files", "totals", "complete"):
    if one[key] != total[key]:
        sys.exit("FAIL: the sum's %s differ from one count's" % key)
if total["reports"] != ["-"]:
    sys.exit("FAIL: reports %r" % total["reports"])
PY
  elif ! cmp -s one.out sum.out; then
    echo "FAIL: the sum ${format:-(lines)} differs from one count's" >&2
    diff one.out sum.out | head -5 >&2 || true
    status=1
  fi
done
exit $status
