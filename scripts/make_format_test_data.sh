#!/usr/bin/env bash
# Regenerates the samples of the newer formats' tests under
# tests/data/formats/ and prints, for each, what LibreOffice lays out
# (its PDF's pages, by pdfinfo) or what tiffinfo lists:
#
#   seven_two_hidden.odp   seven pages on a 28 by 15.75 cm master, the third
#                          and sixth hidden by their page style, as LibreOffice
#                          Impress saves it
#   seven_two_hidden.pptx  the same deck saved by LibreOffice as PowerPoint
#   three_pages.odt        three pages of text, each after a page break, A4,
#                          as LibreOffice Writer saves it (with its page count)
#   no_page_count.docx     the same saved by LibreOffice as Word: it writes no
#                          Pages into docProps/app.xml
#   three_pages.tiff       three bilevel pages at 100 dpi, two A4 portrait and
#                          one landscape, written by Pillow (G4)
#
# Needs soffice (libreoffice-impress, libreoffice-writer), pdfinfo,
# tiffinfo (libtiff-tools) and python3-pil.
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/data/formats
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3
cat >"$work/make_odp.py" <<'PY'
import sys, zipfile
pages = int(sys.argv[2]); hidden = set(int(x) for x in sys.argv[3].split(',') if x)
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"')
body = ''.join('<draw:page draw:name="p%d" draw:master-page-name="Default" draw:style-name="%s">'
               '<draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Slide %d</text:p></draw:text-box></draw:frame></draw:page>'
               % (i, 'dpHidden' if i in hidden else 'dpShown', i) for i in range(1, pages + 1))
content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s><office:automatic-styles>'
           '<style:style style:name="dpShown" style:family="drawing-page"><style:drawing-page-properties presentation:visibility="visible"/></style:style>'
           '<style:style style:name="dpHidden" style:family="drawing-page"><style:drawing-page-properties presentation:visibility="hidden"/></style:style>'
           '</office:automatic-styles><office:body><office:presentation>%s</office:presentation></office:body></office:document-content>') % (NS, body)
styles = ('<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s><office:automatic-styles>'
          '<style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>'
          '</office:automatic-styles><office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles></office:document-styles>') % NS
manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
            '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.presentation"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            '<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>')
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.presentation')
    z.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
    z.writestr('styles.xml', styles, zipfile.ZIP_DEFLATED)
    z.writestr('META-INF/manifest.xml', manifest, zipfile.ZIP_DEFLATED)
PY
cat >"$work/make_fodt.py" <<'PY'
import sys
pages = int(sys.argv[2])
paras = ''.join('<text:p text:style-name="%s">Page %d</text:p>' % ('Break' if i > 1 else 'Standard', i) for i in range(1, pages + 1))
doc = ('<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
       'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
       'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
       '<office:automatic-styles><style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>'
       '<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/></style:page-layout></office:automatic-styles>'
       '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>'
       '<office:body><office:text>%s</office:text></office:body></office:document>') % paras
open(sys.argv[1], 'w').write(doc)
PY
"$python" "$work/make_odp.py" "$work/deck.odp" 7 3,6
"$python" "$work/make_fodt.py" "$work/text.fodt" 3
(
  cd "$work"
  soffice --headless --convert-to odp --outdir lo deck.odp >/dev/null 2>&1
  soffice --headless --convert-to pptx lo/deck.odp >/dev/null 2>&1
  soffice --headless --convert-to odt text.fodt >/dev/null 2>&1
  soffice --headless --convert-to docx text.fodt >/dev/null 2>&1
  for file in lo/deck.odp deck.pptx text.odt text.docx; do
    soffice --headless --convert-to pdf --outdir "pdf/${file##*.}" "$file" >/dev/null 2>&1
  done
)
"$python" - "$work/scan.tiff" <<'PY'
import sys
from PIL import Image
pages = [Image.new("1", (827, 1169), 1), Image.new("1", (827, 1169), 1),
         Image.new("1", (1169, 827), 1)]
pages[0].save(sys.argv[1], save_all=True, append_images=pages[1:], dpi=(100, 100),
              compression="group4")
PY
mkdir -p "$out"
cp "$work/lo/deck.odp" "$out/seven_two_hidden.odp"
cp "$work/deck.pptx" "$out/seven_two_hidden.pptx"
cp "$work/text.odt" "$out/three_pages.odt"
cp "$work/text.docx" "$out/no_page_count.docx"
cp "$work/scan.tiff" "$out/three_pages.tiff"
for pdf in "$work"/pdf/*/*.pdf; do
  printf '%-12s LibreOffice lays out %s pages\n' "$(basename "$(dirname "$pdf")")" \
    "$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')"
done
printf '%-12s tiffinfo lists %s pages\n' scan "$(tiffinfo "$work/scan.tiff" 2>/dev/null | grep -c 'TIFF Directory')"
