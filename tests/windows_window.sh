#!/usr/bin/env bash
# Starts leaftally.exe under Wine on the virtual display that xvfb-run set up
# and checks what a person sees: a window titled LEAFTALLY, of a usable size,
# whose File menu opens from the keyboard, and which Ctrl+Q closes, ending
# the program. Leaves a screenshot of the window in SHOTS_DIR.
# Usage: windows_window.sh PREFIX LEAFTALLY_EXE SHOTS_DIR
set -euo pipefail
here=$(dirname "$0")
prefix=$1
program=$2
shots=$3
mkdir -p "$shots"

wine_run() { "$here/wine_run.sh" --prefix "$prefix" "$@"; }
wine_run --kill
wine_run --init

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Arguments are ignored: a double-clicked document must not stop the start.
wine_run "$program" --help some/folder >"$shots/leaftally-window.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wine_run --kill' EXIT

window=
for _ in $(seq 1 120); do
  window=$(xdotool search --onlyvisible --name '^LEAFTALLY$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$window" ]; then
  fail "no window titled LEAFTALLY appeared"
  cat "$shots/leaftally-window.log" >&2
  exit 1
fi
sleep 2 # let it paint
# Wine may replace the X window it first showed (as it settles the frame's
# size): an X request to the old one fails, and is tried again on the window
# shown now. Runs the command with WINDOW in its arguments standing for the
# window.
on_window() {
  local tries arg args
  for tries in 1 2 3 4 5; do
    args=()
    for arg in "$@"; do
      [ "$arg" = WINDOW ] && arg=$window
      args+=("$arg")
    done
    "${args[@]}" 2>/dev/null && return 0
    sleep 0.5
    window=$(xdotool search --onlyvisible --name '^LEAFTALLY$' 2>/dev/null | tail -n 1 || true)
  done
  return 1
}
geometry=$(on_window xdotool getwindowgeometry --shell WINDOW) ||
  { fail "the window went away"; exit 1; }
eval "$geometry"
# The window fits its labels: a few hundred pixels each way.
[ "$WIDTH" -ge 200 ] && [ "$HEIGHT" -ge 120 ] || fail "the window is ${WIDTH}x${HEIGHT}"
on_window import -window WINDOW "$shots/leaftally-windows.png" || fail "no screenshot of the window"

# Alt+F opens the File menu: a new window (the menu) shows up.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null || true
before=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
on_window xdotool key --window WINDOW alt+f || fail "Alt+F could not be sent"
menu_seen=
for _ in $(seq 1 20); do
  sleep 0.25
  now=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
  if [ "$now" -gt "$before" ]; then
    menu_seen=yes
    break
  fi
done
[ -n "$menu_seen" ] || fail "Alt+F opened no menu"
import -window root -crop "$((WIDTH + 200))x$((HEIGHT + 200))+$X+$Y" \
  "$shots/leaftally-windows-file-menu.png"
xdotool key Escape
sleep 0.5
xdotool key Escape

# Ctrl+Q quits: the program ends by itself.
on_window xdotool key --window WINDOW ctrl+q || fail "Ctrl+Q could not be sent"
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
  fail "Ctrl+Q did not end the program"
else
  wait "$pid" || fail "the program exited with status $?"
fi
[ "$status" -eq 0 ] && echo "window LEAFTALLY ${WIDTH}x${HEIGHT}; File menu opened; Ctrl+Q quit"
exit "$status"
