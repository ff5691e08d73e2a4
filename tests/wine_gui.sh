#!/usr/bin/env bash
# Runs a Windows program that opens windows under Wine on the virtual display
# that xvfb-run set up, with a Wine server started under that display: one
# left from a run without a display, or from another display, would show no
# window. Usage: wine_gui.sh PREFIX PROGRAM [ARG...]
set -euo pipefail
here=$(dirname "$0")
prefix=$1
shift
"$here/wine_run.sh" --prefix "$prefix" --kill
"$here/wine_run.sh" --prefix "$prefix" --init
status=0
"$here/wine_run.sh" --prefix "$prefix" "$@" || status=$?
"$here/wine_run.sh" --prefix "$prefix" --kill
exit "$status"
