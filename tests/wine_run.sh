#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in a Wine prefix of the
# build's own, quietly: no debug chatter, no offer to install Mono or Gecko,
# and no menu entries or icons left under the user's home by Wine's menu
# builder for the programs that the tests install. No window manager runs on
# the tests' virtual displays: Wine's windows are made unmanaged, or Wine
# would wait two seconds for one each time a window is hidden or destroyed.
#
# Usage: wine_run.sh --prefix DIR [--init | --kill] [PROGRAM [ARG...]]
#   --prefix DIR  the Wine prefix; made on first use
#   --init        make the prefix ready and wait until Wine has settled
#   --kill        end the prefix's Wine server (a server first started
#                 without a display shows no window later)
set -euo pipefail

prefix=
action=run
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --init) action=init; shift ;;
    --kill) action=kill; shift ;;
    *) break ;;
  esac
done
[ -n "$prefix" ] || { echo "wine_run.sh: --prefix is required" >&2; exit 2; }

mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=$(command -v wine)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

case $action in
  init)
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$wineserver" --wait
    [ -f "$prefix/system.reg" ] || { echo "wine_run.sh: Wine made no prefix in $prefix" >&2; exit 1; }
    ;;
  kill)
    "$wineserver" --kill 2>/dev/null || true
    ;;
  run)
    exec "$wine" "$@"
    ;;
esac
