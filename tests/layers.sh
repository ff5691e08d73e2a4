#!/usr/bin/env bash
# Holds the source folders to their layers: a folder may include its own
# headers and those of the folders below it, never one above it, and the
# readers (pdf/, ppt/, office/, tiff/) do not know each other. Prints every include that
# breaks the rule and fails on the first folder that has one.
set -euo pipefail
root=${1:?usage: layers.sh SOURCE_DIR}
cd "$root"

# Each folder and the folders it may include from, itself included.
declare -A allowed=(
  [files]="files"
  [scan]="scan files"
  [pdf]="pdf scan files"
  [ppt]="ppt scan files"
  [office]="office scan files"
  [tiff]="tiff scan files"
  [pages]="pages pdf ppt office tiff scan files"
  [count]="count pages pdf ppt office tiff scan files"
  [cli]="cli count pages pdf ppt office tiff scan files"
  [ui]="ui count pages pdf ppt office tiff scan files"
  [app]="app ui count pages pdf ppt office tiff scan files"
)
known=" ${!allowed[*]} "

status=0
for folder in "${!allowed[@]}"; do
  while IFS= read -r line; do
    # file:line:#include "folder/name.h"
    target=${line#*\#include \"}
    target=${target%%/*}
    case $known in *" $target "*) ;; *) continue ;; esac
    case " ${allowed[$folder]} " in
      *" $target "*) ;;
      *) echo "$folder/ includes from $target/, a folder it may not see: $line" >&2; status=1 ;;
    esac
  done < <(grep -Hn '^#include "' "$folder"/*.cpp "$folder"/*.h 2>/dev/null || true)
done
exit $status
