#!/usr/bin/env bash
# Holds `leaftally-cli --exact --colour` to two renderers run as outside
# reference programs (never linked, never shipped): Ghostscript
# (-sDEVICE=ppmraw) and poppler's pdftoppm, both at a low resolution. A
# rendered page is colour where at least three of its pixels have R, G and
# B further apart than the tolerance --colour uses (6%);
# bench/lib/ppm_colour.c counts them. At 72 dpi a footnote mark of 7 points
# in colour paints eight to ten such pixels, and a share of the page's
# pixels as the bar (0.002%, ten pixels) already missed some. Prints the agreement table
# (ours against the pages where both renderers agree, both ways), the pages
# that disagree, and the times: --exact, --exact --colour, and Ghostscript's
# inkcov device over the same files (the speed anchor; no reference, as it
# gives each ink's coverage and not its amount).
#
#   bench/colour_vs_renderers.sh [--cli PATH] [--dpi N] [--jobs N] [--keep DIR] TREE
#
# With --keep, the pages' pixel counts stay in DIR, and
# `python3 bench/lib/colour_agreement.py DIR/files.txt DIR/ours.json DIR/r`
# makes the table again (COLOUR_SHARE and COLOUR_LEAST set the share of a
# page's pixels and the fewest pixels that make it colour).
#
# Needs gs, pdftoppm, cc and python3. The program is taken from --cli, else
# $LEAFTALLY_CLI, else build/release/cli/leaftally-cli. Files the renderers
# take more than 120 s over are left out of the table.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cli=${LEAFTALLY_CLI:-$repo/build/release/cli/leaftally-cli}
dpi=72
jobs=$(nproc)
tolerance=0.06
tree=""
keep=""
while [ $# -gt 0 ]; do
  case $1 in
  --cli) cli=$2; shift 2 ;;
  --dpi) dpi=$2; shift 2 ;;
  --jobs) jobs=$2; shift 2 ;;
  --keep) keep=$2; shift 2 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) tree=$1; shift ;;
  esac
done
if [ -z "$tree" ] || [ ! -d "$tree" ]; then
  echo "usage: $0 [--cli PATH] [--dpi N] [--jobs N] TREE" >&2
  exit 2
fi
for tool in gs pdftoppm cc python3; do
  command -v "$tool" >/dev/null || { echo "$0 needs $tool" >&2; exit 2; }
done
tree=$(cd "$tree" && pwd)
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cc -O2 -o "$work/ppm_colour" "$repo/bench/lib/ppm_colour.c"

find "$tree" -type f -iname '*.pdf' | sort >"$work/files.txt"
echo "$(wc -l <"$work/files.txt") PDF files under $tree" >&2

# CPU seconds (user + system) and peak RSS of a command, children included.
timed() {
  local label=$1
  shift
  /usr/bin/time -f "$label %e s elapsed, %U s user, %S s system, %M KB peak" -o "$work/time.txt" "$@" \
    >/dev/null 2>"$work/stderr.txt" || true
  cat "$work/time.txt"
}

echo "== times (jobs $jobs)"
"$cli" --exact --colour --json --no-progress --jobs "$jobs" "$tree" >"$work/ours.json" 2>/dev/null || true
timed "leaftally-cli --exact:" "$cli" --exact --json --no-progress --jobs "$jobs" "$tree"
timed "leaftally-cli --exact --colour:" "$cli" --exact --colour --json --no-progress --jobs "$jobs" "$tree"
timed "leaftally-cli --exact --colour --jobs 1:" "$cli" --exact --colour --json --no-progress --jobs 1 "$tree"
timed "gs -sDEVICE=inkcov (xargs -P $jobs):" sh -c \
  "tr '\n' '\0' <'$work/files.txt' | xargs -0 -n 1 -P '$jobs' timeout 120 gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=inkcov -o /dev/null"

# Renders each file with both renderers and classifies its pages, a line per
# page: "renderer page colour_pixels pixels".
render_one() {
  local index=$1 file=$2 out=$work/r/$1
  mkdir -p "$out"
  if timeout 120 gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r"$dpi" \
      -o "$out/gs-%06d.ppm" "$file" >/dev/null 2>&1; then
    for ppm in "$out"/gs-*.ppm; do
      [ -e "$ppm" ] || continue
      n=${ppm##*/gs-}
      echo "gs $((10#${n%.ppm})) $("$work/ppm_colour" "$tolerance" "$ppm" | cut -d' ' -f2-)"
      rm -f "$ppm"
    done >"$out/gs.txt"
  fi
  if timeout 120 pdftoppm -r "$dpi" "$file" "$out/pp" >/dev/null 2>&1; then
    for ppm in "$out"/pp-*.ppm; do
      [ -e "$ppm" ] || continue
      n=${ppm##*/pp-}
      echo "pp $((10#${n%.ppm})) $("$work/ppm_colour" "$tolerance" "$ppm" | cut -d' ' -f2-)"
      rm -f "$ppm"
    done >"$out/pp.txt"
  fi
}
export -f render_one
export work dpi tolerance
echo "== rendering at $dpi dpi" >&2
awk '{ print NR "\t" $0 }' "$work/files.txt" |
  tr '\n' '\0' |
  xargs -0 -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r i f <<<"$1"; render_one "$i" "$f"' _ {}

python3 "$repo/bench/lib/colour_agreement.py" "$work/files.txt" "$work/ours.json" "$work/r"
