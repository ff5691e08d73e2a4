#!/usr/bin/env bash
# Makes a tree of real PDF and PowerPoint 97-2003 files for the speed
# benchmarks (3,000 files by default: about 62% PDF, 25% PPT and the rest
# other files, 50 to 100 to a folder, pages from 1 to several hundred, sizes
# up to 40 MB), with DIR/manifest.tsv giving each file's pages and bytes.
# Written by LibreOffice, Ghostscript and qpdf from generated documents; takes
# about 5 minutes on two cores. A complete tree is kept: run again, it does
# nothing but print the tree's make-up.
#
#   bench/make_real_tree.sh DIR [FILES]
#   bench/make_real_tree.sh --small DIR [FILES]
#
# --small makes instead the tree of small stand-in files that
# bench/count_tree.sh times (100,000 files by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR
. "$here/lib/trees.sh"

small=0
if [ "${1:-}" = --small ]; then
  small=1
  shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 [--small] DIR [FILES]" >&2
  exit 2
fi
dir=$1

if [ "$small" = 1 ]; then
  files=${2:-100000}
  make_small() { python3 "$here/lib/small_tree.py" "$1" "$files"; }
  leaftally_tree "$dir" "small tree, $files files" make_small
  exit 0
fi

files=${2:-3000}
for tool in soffice gs qpdf pdfinfo python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: $tool is missing (apt-get install libreoffice-writer" \
      "libreoffice-impress ghostscript qpdf poppler-utils python3)" >&2
    exit 1
  fi
done
make_real() { python3 "$here/lib/real_tree.py" "$1" "$files"; }
leaftally_tree "$dir" "real tree v1, $files files" make_real
python3 "$here/lib/real_tree.py" --summary "$dir"
