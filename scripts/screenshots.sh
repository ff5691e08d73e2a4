#!/usr/bin/env bash
# Retakes the screenshots under docs/: the real program, driven with xdotool
# on a virtual X server with a window manager, over a small sample tree made
# from the test files. Needs: xvfb openbox xdotool imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
app="$repo/build/release/app/leaftally"

work=$(mktemp -d /tmp/leaftally-shots-XXXXXX)
# A plain folder name reads better in the pictures than a temporary one.
sample="${TMPDIR:-/tmp}/Quarterly review"
display=:$((90 + RANDOM % 100))
cleanup() {
  # Only the copy started here: the user may have one of their own running.
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work" "$sample"
}
trap cleanup EXIT

[ -e "$sample" ] && { echo "$sample exists; move it away first" >&2; exit 1; }
mkdir -p "$sample/decks" "$sample/reports" "$work/config/gtk-3.0"
cp tests/data/five_slides.ppt "$sample/decks/kickoff.ppt"
cp tests/data/ten_pages.pdf "$sample/reports/q1.pdf"
cp tests/data/ten_pages.pdf "$sample/reports/q2.pdf"
# Pages the estimate cannot see, and a file the exact count must estimate.
cp tests/data/exact/objstm.pdf "$sample/reports/q3.pdf"
cp tests/data/exact/encrypted.pdf "$sample/reports/board (locked).pdf"
# Files of the newer formats, which only File > File types... brings in.
cp tests/data/formats/seven_two_hidden.pptx "$sample/decks/launch.pptx"
cp tests/data/formats/three_pages.tiff "$sample/reports/signed.tiff"
# Without recent files, GTK's folder dialog opens in the working folder.
printf '[Settings]\ngtk-recent-files-enabled=false\n' >"$work/config/gtk-3.0/settings.ini"

Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

shot() { # name: the screen, trimmed to the windows on it
  sleep "${2:-1}"
  import -window root "$work/raw.png"
  convert "$work/raw.png" -trim +repage "docs/$1.png"
  echo "docs/$1.png"
}

cd "$sample"
XDG_CONFIG_HOME="$work/config" "$app" >/dev/null 2>&1 &
pid=$!
cd "$repo"
sleep 2
shot leaftally-start 0

# Choose the folder: the dialog opens in it; confirm with its Open button.
xdotool key ctrl+o
sleep 2
xdotool key alt+o
sleep 1
xdotool key ctrl+k
shot leaftally-window 2

# The File menu once a count has finished: Save report... is on.
xdotool key alt+f
shot file-menu
xdotool key Escape
sleep 0.5

xdotool key ctrl+p
shot pause-dialog
xdotool key ctrl+a
xdotool type --delay 30 "2 seconds"
xdotool key Return
shot pause-notice
xdotool key Return

xdotool key ctrl+p
sleep 1
xdotool key ctrl+a
xdotool type --delay 30 "1500"
xdotool key Return
sleep 1
xdotool key ctrl+k
shot progress-dialog 3.5
sleep 4

xdotool key alt+h
sleep 0.5
xdotool key Return
shot about-box
xdotool key Escape
sleep 0.5

# No pause, then an exact count, and its files sorted by pages, most first.
xdotool key ctrl+p
sleep 1
xdotool key ctrl+a
xdotool type --delay 30 "0"
xdotool key Return
sleep 0.5
xdotool key ctrl+e
sleep 0.5
xdotool key ctrl+k
shot exact-window 2
xdotool key ctrl+l
sleep 1.5
files=$(xdotool search --name '^Files counted$' | head -n 1)
# The Pages header: a click sorts by it, a second most first.
xdotool mousemove --window "$files" 90 55 click 1
sleep 0.3
xdotool mousemove --window "$files" 90 55 click 1
xdotool mousemove --window "$files" 300 95 click 1
shot show-files 1.5

# File > File types...: PPTX and TIFF ticked as well, then a count of
# estimates (the list closed, exact counting turned off again).
xdotool key alt+F4
sleep 1
xdotool key ctrl+e
sleep 0.5
xdotool key alt+f
sleep 0.5
xdotool key t
shot file-types-dialog
xdotool key Tab Tab Tab space Tab Tab Tab Tab Tab Tab space Return
sleep 1
xdotool key ctrl+k
shot leaftally-window-formats 3
