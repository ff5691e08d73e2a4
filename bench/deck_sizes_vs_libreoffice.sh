#!/usr/bin/env bash
# Holds the slide sizes of `leaftally-cli --exact --sizes` against the slide
# size LibreOffice reads from the same decks.
#
#   bench/deck_sizes_vs_libreoffice.sh [--cli PATH] [FOLDER]
#
# Without FOLDER, writes decks of the common slide and paper sizes (4:3,
# 16:9 and 16:10 screen shows, widescreen, LibreOffice's own 28 x 15.75 cm,
# A4, Letter, a square) as PowerPoint 97-2003 files with LibreOffice Impress
# first. Each deck is then exported to PDF by LibreOffice, whose pages carry
# the slide size it read; pdfinfo names those by our rule (see
# bench/lib/sizes_vs_pdfinfo.py) and the tallies are compared deck by deck.
# Needs soffice (libreoffice-impress), pdfinfo and python3.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
if [ "${1:-}" = --cli ]; then
    cli=$2
    shift 2
fi
[ -x "$cli" ] || { echo "no program at $cli (use --cli or LEAFTALLY_CLI)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
if [ $# -eq 1 ]; then
    decks=$(cd "$1" && pwd)
else
    decks=$work/decks
    mkdir -p "$decks" "$work/src"
    python3 - "$work/src" <<'PY'
import sys
sizes = {"screen-4x3": (25.4, 19.05), "screen-16x9": (25.4, 14.2875),
         "screen-16x10": (25.4, 15.875), "widescreen": (33.867, 19.05),
         "impress-default": (28, 15.75), "a4": (29.7, 21), "letter": (27.94, 21.59),
         "square": (20, 20), "a3-portrait": (29.7, 42)}
ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')
for n, (name, (w, h)) in enumerate(sizes.items()):
    slides = "".join('<draw:page draw:name="S%d" draw:master-page-name="Default">'
                     '<draw:frame svg:x="1cm" svg:y="1cm" svg:width="10cm" svg:height="2cm">'
                     '<draw:text-box><text:p>Slide %d</text:p></draw:text-box></draw:frame>'
                     '</draw:page>' % (i, i) for i in range(1, n + 3))
    with open("%s/%s.fodp" % (sys.argv[1], name), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.2" '
                'office:mimetype="application/vnd.oasis.opendocument.presentation">'
                '<office:styles/><office:automatic-styles><style:page-layout style:name="L">'
                '<style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" '
                'fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="%gcm" '
                'fo:page-height="%gcm"/></style:page-layout></office:automatic-styles>'
                '<office:master-styles>'
                '<style:master-page style:name="Default" style:page-layout-name="L"/>'
                '</office:master-styles><office:body><office:presentation>%s'
                '</office:presentation></office:body></office:document>' % (ns, w, h, slides))
PY
    soffice --headless --convert-to ppt --outdir "$decks" "$work"/src/*.fodp >/dev/null 2>&1
fi
mkdir -p "$work/pdf"
soffice --headless --convert-to pdf --outdir "$work/pdf" "$decks"/*.ppt >/dev/null 2>&1
"$cli" --exact --sizes --csv --no-progress "$decks" >"$work/ours.csv"
python3 - "$work/ours.csv" "$work/pdf" "$repo/bench/lib" <<'PY'
import csv, os, sys
sys.path.insert(0, sys.argv[3])
from sizes_vs_pdfinfo import parse, pdfinfo_sizes
same = 0
rows = [r for r in csv.DictReader(open(sys.argv[1], newline="")) if r["type"] == "PPT"]
for row in rows:
    pdf = os.path.join(sys.argv[2], os.path.splitext(os.path.basename(row["path"]))[0] + ".pdf")
    theirs = pdfinfo_sizes(pdf, int(row["pages"])) if os.path.exists(pdf) else None
    ours = parse(row["sizes"])
    ok = theirs == ours
    same += ok
    print("%-4s %-40s ours %-28s LibreOffice %s" % ("ok" if ok else "DIFF",
          os.path.basename(row["path"]), dict(ours), dict(theirs) if theirs else "-"))
print("decks whose slide sizes equal LibreOffice's: %d of %d" % (same, len(rows)))
PY
