#!/usr/bin/env bash
# Makes a tree of real PDFs for bench/colour_vs_renderers.sh of the kinds a
# tree of manuals lacks: office documents exported by LibreOffice (text,
# spreadsheets with charts, presentations, most with pictures), photographs,
# scanned pages and JPEG 2000 images. Everything comes from Debian packages:
#
#   office/  LibreOffice's own test documents (the .docx/.odt/.xlsx/.ods/
#            .pptx/.odp/.doc/.xls under its qa/ folders, from the source
#            package) that hold a picture or a chart, exported with
#            `soffice --headless --convert-to pdf`; its test PDFs as they are;
#            its templates.
#   photo/   scikit-image's sample photographs (python3-skimage) and
#            libjpeg-turbo's test images, wrapped by img2pdf: as JPEG, grey
#            photographs saved as RGB JPEG, a few to a file, and an album of
#            them all.
#   scan/    pages of TeX manuals (texlive-latex-base-doc) rendered by
#            pdftoppm at 150 dpi, grey or in colour, with scanner noise and
#            JPEG compression: grey pages saved as RGB JPEG, some with a red
#            stamp or a yellow highlight; wrapped by img2pdf. A few pages
#            at 300 dpi too, as a scanning service delivers them.
#   jpx/     the same scans and photographs as JPEG 2000 (opj_compress).
#   brochure/ the manuals, theses and slides of texlive-publishers-doc,
#            texlive-pictures-doc, texlive-latex-recommended-doc and
#            texlive-metapost-doc that hold a photograph (a JPEG or JPEG 2000
#            image of more than 40,000 pixels, as `pdfimages -list` gives it).
#
#   bench/make_colour_tree.sh [--cache DIR] TREE
#
# Source and binary packages are downloaded into the cache (default
# ~/.cache/leaftally-colour-tree) with apt-get, never installed; the tools
# must be: soffice (with Writer, Calc and Impress), img2pdf, convert (ImageMagick), opj_compress
# (libopenjp2-tools), pdftoppm and pdfimages (poppler-utils), qpdf, python3. A file already in TREE is not
# made again. About ten minutes, most of it LibreOffice's, once the
# packages are downloaded.
set -euo pipefail
cache=${HOME}/.cache/leaftally-colour-tree
tree=""
while [ $# -gt 0 ]; do
  case $1 in
  --cache) cache=$2; shift 2 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) tree=$1; shift ;;
  esac
done
if [ -z "$tree" ]; then
  echo "usage: $0 [--cache DIR] TREE" >&2
  exit 2
fi
for tool in soffice img2pdf convert opj_compress pdftoppm pdfimages qpdf python3 apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 2; }
done
mkdir -p "$cache" "$tree"/{office,photo,scan,jpx,brochure}
cache=$(cd "$cache" && pwd)
tree=$(cd "$tree" && pwd)

# --- sources -----------------------------------------------------------------
cd "$cache"
if [ ! -d lo ]; then
  apt-get source --download-only libreoffice >/dev/null
  mkdir -p lo.part
  tar -xJf libreoffice_*.orig.tar.xz -C lo.part --strip-components=1 --wildcards \
    '*/qa/*.pdf' '*/qa/*.docx' '*/qa/*.odt' '*/qa/*.xlsx' '*/qa/*.ods' '*/qa/*.pptx' \
    '*/qa/*.odp' '*/qa/*.doc' '*/qa/*.xls' '*/extras/source/templates/*'
  mv lo.part lo
fi
if [ ! -d skimage ]; then
  apt-get download python3-skimage >/dev/null
  dpkg-deb -x python3-skimage_*.deb skimage.part
  mv skimage.part skimage
fi
if [ ! -d jpeg ]; then
  apt-get source --download-only libjpeg-turbo >/dev/null
  mkdir -p jpeg.part
  tar -xzf libjpeg-turbo_*.orig.tar.gz -C jpeg.part --strip-components=1 --wildcards '*/testimages/*'
  mv jpeg.part jpeg
fi
for pkg in texlive-publishers-doc texlive-pictures-doc texlive-latex-recommended-doc texlive-metapost-doc; do
  if [ ! -d "$pkg" ]; then
    apt-get download "$pkg" >/dev/null
    dpkg-deb -x "$pkg"_*.deb "$pkg.part"
    mv "$pkg.part" "$pkg"
  fi
done
if [ ! -d tex ]; then
  apt-get download texlive-latex-base-doc >/dev/null
  dpkg-deb -x texlive-latex-base-doc_*.deb tex.part
  mv tex.part tex
fi

# --- office ------------------------------------------------------------------
# A document is taken where it holds a picture or a chart (zip members under
# media/, Pictures/, charts/ or Object), or is an old binary one; at most
# 2 MB, and at most so many of each kind, the first by name.
python3 - "$cache/lo" "$cache/office.txt" <<'EOF'
import os, sys, zipfile
root, out = sys.argv[1:3]
caps = {"docx": 250, "odt": 120, "xlsx": 100, "ods": 80, "pptx": 160, "odp": 100, "doc": 60, "xls": 50}
taken = {k: [] for k in caps}
for dirpath, _, names in sorted(os.walk(root)):
    for name in sorted(names):
        ext = name.rsplit(".", 1)[-1].lower()
        if ext not in caps or len(taken[ext]) >= caps[ext]:
            continue
        path = os.path.join(dirpath, name)
        # Not the import tests' damaged and fuzzed files, nor the ones that
        # hang LibreOffice.
        if "/core/data/" in path or "/fail/" in path or any(
                word in name.lower()
                for word in ("ofz", "hang", "crash", "fuzz", "cve", "forcepoint")):
            continue
        if not 4096 < os.path.getsize(path) < 2_000_000:
            continue
        if ext in ("doc", "xls"):
            taken[ext].append(path)
            continue
        try:
            members = zipfile.ZipFile(path).namelist()
        except Exception:
            continue
        pictures = ("word/media/", "xl/media/", "ppt/media/", "Pictures/",
                    "xl/charts/", "word/charts/", "ppt/charts/", "Object ")
        if any(m.startswith(pictures) for m in members):
            taken[ext].append(path)
with open(out, "w") as f:
    for ext in caps:
        for path in taken[ext]:
            f.write(path + "\n")
EOF
find "$cache/lo" -path '*/templates/*' \( -name '*.otp' -o -name '*.ott' \) | sort >>"$cache/office.txt"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
todo=$(mktemp)
while read -r src; do
  base=$(basename "$src")
  out=$tree/office/${base%.*}-${base##*.}.pdf
  [ -e "$out" ] || echo "$src" >>"$todo"
done <"$cache/office.txt"
# Ten at a time, each with a time limit, so that a document LibreOffice
# hangs on costs only its batch.
split -l 10 "$todo" "$todo."
for batch in "$todo".*; do
  [ -e "$batch" ] || continue
  out=$(mktemp -d)
  xargs -a "$batch" -d '\n' timeout 300 soffice -env:UserInstallation=file://"$profile" \
    --headless --convert-to pdf --outdir "$out" >/dev/null 2>&1 || true
  while read -r src; do
    base=$(basename "$src")
    [ -s "$out/${base%.*}.pdf" ] && mv "$out/${base%.*}.pdf" "$tree/office/${base%.*}-${base##*.}.pdf"
  done <"$batch"
  rm -rf "$out" "$batch"
done
rm -f "$todo"
find "$cache/lo" -name '*.pdf' -size -5M | sort | while read -r src; do
  rel=${src#"$cache"/lo/}
  cp -n "$src" "$tree/office/test-${rel//\//_}"
done

# --- documents with photographs ----------------------------------------------
for pkg in texlive-publishers-doc texlive-pictures-doc texlive-latex-recommended-doc texlive-metapost-doc; do
  find "$cache/$pkg" -name '*.pdf' -size -8M | sort | while read -r pdf; do
    out=$tree/brochure/$(basename "$(dirname "$pdf")")-$(basename "$pdf")
    [ -e "$out" ] && continue
    if pdfimages -list "$pdf" 2>/dev/null |
        awk 'NR > 2 && ($9 == "jpeg" || $9 == "jpx") && $4 * $5 > 40000 { found = 1 } END { exit !found }'; then
      cp "$pdf" "$out"
    fi
  done
done

# --- photographs -------------------------------------------------------------
photos=$cache/photos
mkdir -p "$photos"
for src in "$cache"/skimage/usr/lib/python3/dist-packages/skimage/data/*.{png,jpg} \
  "$cache"/jpeg/testimages/*.{jpg,ppm,bmp}; do
  [ -e "$src" ] || continue
  name=$(basename "${src%.*}")
  [ "$(stat -c %s "$src")" -gt 15000 ] || continue
  [ -e "$photos/$name.jpg" ] || convert "$src" -quality 85 "$photos/$name.jpg"
  # The same photograph saved as RGB where it is grey, and as grey.
  [ -e "$photos/$name-rgb.jpg" ] ||
    convert "$src" -colorspace sRGB -type TrueColor -quality 80 "$photos/$name-rgb.jpg"
  [ -e "$photos/$name-grey.jpg" ] || convert "$src" -colorspace Gray -quality 80 "$photos/$name-grey.jpg"
done
for jpg in "$photos"/*.jpg; do
  name=$(basename "${jpg%.jpg}")
  [ -e "$tree/photo/$name.pdf" ] || img2pdf --pagesize A4 --fit into -o "$tree/photo/$name.pdf" "$jpg"
done
[ -e "$tree/photo/album.pdf" ] || img2pdf --pagesize A4 -o "$tree/photo/album.pdf" "$photos"/*.jpg

# --- scans -------------------------------------------------------------------
# Pages of a few manuals, rendered at 150 dpi: each page once grey (saved as
# RGB JPEG, noise of 2 levels), once in colour (noise of 2 levels) and every
# fifth page grey with a red stamp, every seventh with a yellow highlight.
# A manual whose grey file is there is not made again.
scans=$cache/scans
mkdir -p "$scans"
manuals=$(find "$cache/tex" -name '*.pdf' | sort | head -n 30)
for pdf in $manuals; do
  name=$(basename "${pdf%.pdf}")
  [ -e "$tree/scan/$name-grey.pdf" ] && continue
  dir=$scans/$name
  rm -f "$dir"/p-*.jpg
  mkdir -p "$dir"
  pdftoppm -r 150 -l 16 "$pdf" "$dir/p"
  for ppm in "$dir"/p-*.ppm; do
    p=${ppm%.ppm}
    n=$((10#${p##*-}))
    convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor -attenuate 0.1 +noise Gaussian \
      -quality 75 "$p-grey.jpg"
    convert "$ppm" -attenuate 0.1 +noise Gaussian -quality 75 "$p-colour.jpg"
    if [ $((n % 5)) = 0 ]; then
      convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor \
        -fill '#d02020' -stroke '#d02020' -strokewidth 4 \
        -draw 'rectangle 900,120 1180,240' -fill white -draw 'rectangle 910,130 1170,230' \
        -fill '#d02020' -pointsize 48 -draw "text 925,205 'PAID'" \
        -attenuate 0.1 +noise Gaussian -quality 75 "$p-stamp.jpg"
    fi
    if [ $((n % 7)) = 0 ]; then
      convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor \
        \( +clone -fill white -colorize 100 -fill '#fff35a' -draw 'rectangle 150,500 850,560' \) \
        -compose Multiply -composite -attenuate 0.1 +noise Gaussian -quality 75 "$p-highlight.jpg"
    fi
    # Every third page as a poor scanner leaves it: grey, noise up to 30
    # levels apart between the channels and JPEG at quality 30; or with the
    # red channel a pixel out of register, so that every stroke has
    # coloured fringes.
    if [ $((n % 3)) = 0 ]; then
      convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor -attenuate 0.3 +noise Gaussian \
        -quality 30 "$p-noisy.jpg"
      convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor -channel R -roll +1+0 +channel \
        -attenuate 0.1 +noise Gaussian -quality 75 "$p-fringe.jpg"
    fi
    rm -f "$ppm"
  done
  for kind in grey colour stamp highlight noisy fringe; do
    set -- "$dir"/p-*-"$kind".jpg
    [ -e "$1" ] && img2pdf --pagesize A4 -o "$tree/scan/$name-$kind.pdf" "$@"
  done
done

# Pages scanned as a scanning service does, A4 at 300 dpi (2480 x 3508):
# the first six pages of four manuals, grey saved as RGB JPEG, every third
# with the red stamp.
for pdf in $(echo "$manuals" | head -n 4); do
  name=$(basename "${pdf%.pdf}")
  [ -e "$tree/scan/$name-300dpi.pdf" ] && continue
  dir=$scans/$name-300
  mkdir -p "$dir"
  pdftoppm -r 300 -l 6 -scale-to-x 2480 -scale-to-y 3508 "$pdf" "$dir/p"
  for ppm in "$dir"/p-*.ppm; do
    p=${ppm%.ppm}
    n=$((10#${p##*-}))
    if [ $((n % 3)) = 0 ]; then
      convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor \
        -fill '#d02020' -stroke '#d02020' -strokewidth 8 \
        -draw 'rectangle 1800,240 2360,480' -fill white -draw 'rectangle 1820,260 2340,460' \
        -fill '#d02020' -pointsize 96 -draw "text 1850,410 'PAID'" \
        -attenuate 0.1 +noise Gaussian -quality 75 "$p.jpg"
    else
      convert "$ppm" -colorspace Gray -colorspace sRGB -type TrueColor -attenuate 0.1 +noise Gaussian \
        -quality 75 "$p.jpg"
    fi
    rm -f "$ppm"
  done
  img2pdf --pagesize A4 -o "$tree/scan/$name-300dpi.pdf" "$dir"/p-*.jpg
done

# --- JPEG 2000 ---------------------------------------------------------------
# A scan's grey, colour and stamped pages and every photograph, as JP2 at a
# rate of 20 (opj_compress reads PPM/PGM).
for dir in "$scans"/*/; do
  name=$(basename "$dir")
  [ "${name%-300}" = "$name" ] || continue
  [ -e "$tree/jpx/$name-scan.pdf" ] && continue
  set --
  for jpg in "$scans/$name"/p-0[1-3]-grey.jpg "$scans/$name"/p-0[1-3]-colour.jpg \
    "$scans/$name"/p-*-stamp.jpg; do
    [ -e "$jpg" ] || continue
    convert "$jpg" "${jpg%.jpg}.ppm"
    opj_compress -i "${jpg%.jpg}.ppm" -o "${jpg%.jpg}.jp2" -r 20 >/dev/null
    rm -f "${jpg%.jpg}.ppm"
    set -- "$@" "${jpg%.jpg}.jp2"
  done
  [ $# -gt 0 ] && img2pdf --pagesize A4 -o "$tree/jpx/$name-scan.pdf" "$@"
done
for jpg in "$photos"/*.jpg; do
  name=$(basename "${jpg%.jpg}")
  [ -e "$tree/jpx/$name.pdf" ] && continue
  case $name in *-grey) ext=pgm ;; *) ext=ppm ;; esac
  convert "$jpg" "$photos/$name.$ext"
  opj_compress -i "$photos/$name.$ext" -o "$photos/$name.jp2" -r 20 >/dev/null
  rm -f "$photos/$name.$ext"
  img2pdf --pagesize A4 --fit into -o "$tree/jpx/$name.pdf" "$photos/$name.jp2"
done

for kind in office photo scan jpx brochure; do
  echo "$kind: $(find "$tree/$kind" -name '*.pdf' | wc -l) PDFs"
done
