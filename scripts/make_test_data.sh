#!/usr/bin/env bash
# Regenerates the sample files of the page counter tests under tests/data/:
#   ten_pages.pdf    a ten-slide presentation exported to PDF by LibreOffice
#                    Impress, its streams then stored uncompressed by qpdf so
#                    that the page tree and the page objects stand in the raw
#                    bytes
#   five_slides.ppt  a five-slide presentation saved by LibreOffice Impress as
#                    PowerPoint 97-2003; most of its bytes are the white preview
#                    image that LibreOffice always stores, which git packs small
#
# Development tool only, never run by the build or the tests. Needs soffice
# (apt-get install libreoffice-impress), qpdf and pdfinfo (poppler-utils).
# The expected counts written into the tests were worked out from the bytes of
# the committed files; after regenerating, check them again (see the comments
# in tests/test_pdf_page_counter.cpp and test_ppt_slide_counter.cpp).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes a flat-XML presentation of $1 slides, each with a title line.
write_presentation() {
    local slides=$1 file=$2 i
    {
        cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
    xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
    xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
    xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
    xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
    office:version="1.2"
    office:mimetype="application/vnd.oasis.opendocument.presentation">
  <office:automatic-styles>
    <style:page-layout style:name="layout">
      <style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"
          fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm"/>
    </style:page-layout>
  </office:automatic-styles>
  <office:master-styles>
    <style:master-page style:name="Plain" style:page-layout-name="layout"/>
  </office:master-styles>
  <office:body>
    <office:presentation>
HEAD
        for ((i = 1; i <= slides; i++)); do
            cat <<SLIDE
      <draw:page draw:name="Slide $i" draw:master-page-name="Plain">
        <draw:frame svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="3cm">
          <draw:text-box><text:p>Slide $i of $slides</text:p></draw:text-box>
        </draw:frame>
      </draw:page>
SLIDE
        done
        cat <<'TAIL'
    </office:presentation>
  </office:body>
</office:document>
TAIL
    } >"$file"
}

convert() {
    soffice -env:UserInstallation="file://$work/profile" --headless \
        --convert-to "$1" --outdir "$work" "$2" >/dev/null
}

write_presentation 10 "$work/ten_pages.fodp"
convert pdf "$work/ten_pages.fodp"
qpdf --stream-data=uncompress --object-streams=disable "$work/ten_pages.pdf" "$out/ten_pages.pdf"
pdfinfo "$out/ten_pages.pdf" | grep '^Pages:'

write_presentation 5 "$work/five_slides.fodp"
convert ppt "$work/five_slides.fodp"
cp "$work/five_slides.ppt" "$out/five_slides.ppt"

ls -l "$out/ten_pages.pdf" "$out/five_slides.ppt"
