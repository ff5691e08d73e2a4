#!/usr/bin/env bash
# Retakes docs/leaftally-windows.png: the Windows program under Wine, in a
# Wine desktop of its own (so that Windows draws the frame), with the File
# menu open. Builds the Windows programs first (scripts/make_windows.sh).
# Needs: xvfb, xdotool, imagemagick, wine (all installed by make_windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
scripts/make_windows.sh >/dev/null

work=$(mktemp -d /tmp/leaftally-winshot-XXXXXX)
trap 'rm -rf "$work"' EXIT
cat >"$work/shoot.sh" <<SHOOT
set -euo pipefail
wine_run() { "$repo/tests/wine_run.sh" --prefix "$work/prefix" "\$@"; }
wine_run --init
wine_run explorer /desktop=LEAFTALLY,420x300 "Z:$repo/build/windows/leaftally.exe" &
for _ in \$(seq 1 60); do
  xdotool search --name '^LEAFTALLY\$' >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 3
xdotool key alt+f
sleep 2
import -window root -crop 420x300+0+0 +repage "$repo/docs/leaftally-windows.png"
wine_run --kill
SHOOT
xvfb-run -a -s "-screen 0 800x600x24" bash "$work/shoot.sh"
echo "docs/leaftally-windows.png"
