#!/usr/bin/env bash
# Regenerates the sample files of the exact counter tests under
# tests/data/exact/ and prints, for each, what pdfinfo reports (PDFs) or how
# many slides LibreOffice reads from it (presentations: the deck converted
# back to flat XML, its draw:page elements counted):
#
#   lo.pdf                 ten-page presentation exported by LibreOffice Impress
#   objstm.pdf             the same rewritten by qpdf with compressed object
#                          streams: the page tree is no longer in the raw bytes
#   linearized.pdf         the same, linearized by qpdf
#   incremental.pdf        lo.pdf with an appended update that adds three pages
#                          (new page objects, a new page tree root and a second
#                          cross-reference section pointing back with /Prev)
#   deep_tree.pdf          27 pages under a page tree four levels deep
#   cairo_objstm.pdf       one page laid out as cairo writes a tagged page: all
#                          /Length values by reference, the catalogue and page
#                          tree in one object stream, and a cross-reference
#                          stream whose length object no section lists
#   broken_xref.pdf        lo.pdf with every cross-reference offset wrong and a
#                          wrong startxref; qpdf and pdfinfo repair it
#   encrypted.pdf          lo.pdf encrypted with the user password "secret"
#   jpx_images.pdf         five pages of one JPEG 2000 image each, made by
#                          opj_compress: colour, grey in RGB, colour in the
#                          image's own sRGB, grey, colour 2048 pixels across
#   placeholders.ppt       six slides: three title-only, two title and outline
#                          text only, one with a plain text box
#   outline_flags.ppt      placeholders.ppt with the fNonOutlineData flag cleared
#                          in the records of every slide but the last, as
#                          PowerPoint leaves it on slides that hold only outline
#                          text (LibreOffice sets it on every slide it writes)
#   hidden_notes.ppt       five slides, the third hidden, all with notes pages
#   second_edit.ppt        hidden_notes.ppt with a second edit appended that
#                          drops its last slide
#   truncated.ppt          hidden_notes.ppt with the PowerPoint Document stream
#                          cut in half
#   list_past_end.ppt      hidden_notes.ppt whose slide list's record length
#                          points past the end of the stream
#   poi_one_slide.ppt      one slide written by Apache POI (HSLF), summary
#                          streams and all, as POI writes a deck
#   root_named_r.ppt       the same with its root directory entry named "R",
#                          two bytes long, as some writers of real decks leave it
#
# The decks are rewritten without their summary streams, which hold nothing
# but LibreOffice's preview picture, to keep them small.
#
# Development tool only, never run by the build or the tests. Needs soffice
# (libreoffice-impress), qpdf, pdfinfo (poppler-utils), python3, g++,
# pkg-config, opj_compress (libopenjp2-tools), libgsf-1-dev, javac (default-jdk-headless) and Apache POI
# (libapache-poi-java). After regenerating, compare the printed figures
# with the table in tests/test_pages_exact_counters.cpp.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/tests/data/exact
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

head_xml() {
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
    <style:style style:name="shown" style:family="drawing-page">
      <style:drawing-page-properties presentation:visibility="visible"/>
    </style:style>
    <style:style style:name="hidden" style:family="drawing-page">
      <style:drawing-page-properties presentation:visibility="hidden"/>
    </style:style>
  </office:automatic-styles>
  <office:master-styles>
    <style:master-page style:name="Plain" style:page-layout-name="layout"/>
  </office:master-styles>
  <office:body>
    <office:presentation>
HEAD
}

tail_xml() {
    cat <<'TAIL'
    </office:presentation>
  </office:body>
</office:document>
TAIL
}

# A slide: $1 its number, $2 its style (shown or hidden), then what it holds.
slide_open() {
    echo "      <draw:page draw:name=\"Slide $1\" draw:style-name=\"$2\" draw:master-page-name=\"Plain\">"
}
title_frame() {
    echo "        <draw:frame presentation:class=\"title\" svg:x=\"2cm\" svg:y=\"1cm\" svg:width=\"24cm\" svg:height=\"3cm\"><draw:text-box><text:p>$1</text:p></draw:text-box></draw:frame>"
}
outline_frame() {
    echo "        <draw:frame presentation:class=\"outline\" svg:x=\"2cm\" svg:y=\"5cm\" svg:width=\"24cm\" svg:height=\"8cm\"><draw:text-box><text:p>$1</text:p></draw:text-box></draw:frame>"
}
text_box() {
    echo "        <draw:frame svg:x=\"2cm\" svg:y=\"5cm\" svg:width=\"24cm\" svg:height=\"3cm\"><draw:text-box><text:p>$1</text:p></draw:text-box></draw:frame>"
}
notes() {
    echo "        <presentation:notes><draw:frame presentation:class=\"notes\" svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"17cm\" svg:height=\"12cm\"><draw:text-box><text:p>$1</text:p></draw:text-box></draw:frame></presentation:notes>"
}
slide_close() {
    echo "      </draw:page>"
}

convert() {
    soffice -env:UserInstallation="file://$work/profile" --headless \
        --convert-to "$1" --outdir "$2" "$3" >/dev/null 2>&1
}

# How many slides LibreOffice reads from a presentation file.
lo_slides() {
    local dir
    dir=$(mktemp -d -p "$work")
    convert fodp "$dir" "$1" || true
    if [ -f "$dir/$(basename "${1%.*}").fodp" ]; then
        grep -o '<draw:page ' "$dir/$(basename "${1%.*}").fodp" | wc -l
    else
        echo "unreadable"
    fi
}

pdf_pages() {
    timeout 5 pdfinfo "$@" 2>/dev/null | awk '/^Pages:/ { print $2 }' || true
}

# --- PDFs -------------------------------------------------------------------

{
    head_xml
    for ((i = 1; i <= 10; i++)); do
        slide_open "$i" shown
        text_box "Page $i of 10"
        slide_close
    done
    tail_xml
} >"$work/lo.fodp"
convert pdf "$work" "$work/lo.fodp"
cp "$work/lo.pdf" "$out/lo.pdf"
qpdf --object-streams=generate "$out/lo.pdf" "$out/objstm.pdf"
qpdf --linearize "$out/lo.pdf" "$out/linearized.pdf"
qpdf --encrypt secret owner 256 -- "$out/lo.pdf" "$out/encrypted.pdf"

# The incremental update and the broken cross-reference table work on a copy
# whose objects all stand in the raw bytes with a classic xref table.
qpdf --object-streams=disable --stream-data=preserve "$out/lo.pdf" "$work/plain.pdf"
python3 "$repo/scripts/tools/pdf_variant.py" incremental "$work/plain.pdf" "$out/incremental.pdf"
python3 "$repo/scripts/tools/pdf_variant.py" broken-xref "$work/plain.pdf" "$out/broken_xref.pdf"
python3 "$repo/scripts/tools/pdf_variant.py" deep-tree "$out/deep_tree.pdf"
python3 "$repo/scripts/tools/cairo_objstm_pdf.py" "$out/cairo_objstm.pdf" 40 3000
python3 "$repo/scripts/tools/jpx_pdf.py" "$out/jpx_images.pdf"

# --- Presentations ------------------------------------------------------------

{
    head_xml
    n=0
    for t in 1 2 3; do
        slide_open $((++n)) shown
        title_frame "Title only $t"
        slide_close
    done
    for t in 1 2; do
        slide_open $((++n)) shown
        title_frame "Title and text $t"
        outline_frame "Outline text $t"
        slide_close
    done
    slide_open $((++n)) shown
    text_box "A plain text box"
    slide_close
    tail_xml
} >"$work/placeholders.fodp"

{
    head_xml
    for ((i = 1; i <= 5; i++)); do
        if [ "$i" -eq 3 ]; then style=hidden; else style=shown; fi
        slide_open "$i" "$style"
        title_frame "Slide $i"
        text_box "Body of slide $i"
        notes "Notes of slide $i"
        slide_close
    done
    tail_xml
} >"$work/hidden_notes.fodp"

g++ -std=c++17 -O1 "$repo/scripts/tools/ppt_variant.cpp" -o "$work/ppt_variant" \
    $(pkg-config --cflags --libs libgsf-1)
for deck in placeholders hidden_notes; do
    convert ppt "$work" "$work/$deck.fodp"
    "$work/ppt_variant" strip "$work/$deck.ppt" "$out/$deck.ppt"
done
"$work/ppt_variant" outline-flags "$out/placeholders.ppt" "$out/outline_flags.ppt"
"$work/ppt_variant" second-edit "$out/hidden_notes.ppt" "$out/second_edit.ppt"
"$work/ppt_variant" truncate "$out/hidden_notes.ppt" "$out/truncated.ppt"
"$work/ppt_variant" list-past-end "$out/hidden_notes.ppt" "$out/list_past_end.ppt"

# A deck as Apache POI writes one, and as other writers name its root.
poi=/usr/share/java
poi_cp=$poi/poi.jar:$poi/poi-scratchpad.jar:$poi/commons-collections4.jar:$poi/commons-math3.jar
poi_cp=$poi_cp:$poi/commons-codec.jar:$poi/commons-compress.jar
javac -d "$work" -cp "$poi_cp" "$repo/scripts/tools/PoiDeck.java"
java -cp "$poi_cp:$work" PoiDeck "$out/poi_one_slide.ppt" 1
python3 "$repo/scripts/tools/cfb_variant.py" root-named-r "$out/poi_one_slide.ppt" \
    "$out/root_named_r.ppt"

# --- What the reference tools say --------------------------------------------

echo "PDF pages (pdfinfo, qpdf --show-npages):"
for f in lo objstm linearized incremental deep_tree broken_xref cairo_objstm jpx_images; do
    printf '  %-16s %s %s\n' "$f.pdf" "$(pdf_pages "$out/$f.pdf")" \
        "$(qpdf --show-npages "$out/$f.pdf" 2>/dev/null || true)"
done
printf '  %-16s without password: %s, with user password: %s\n' encrypted.pdf \
    "$(pdf_pages "$out/encrypted.pdf")" "$(pdf_pages -upw secret "$out/encrypted.pdf")"

echo "Slides as LibreOffice reads them:"
for f in placeholders outline_flags hidden_notes second_edit truncated list_past_end \
    poi_one_slide root_named_r; do
    printf '  %-18s %s\n' "$f.ppt" "$(lo_slides "$out/$f.ppt")"
done
ls -l "$out"
