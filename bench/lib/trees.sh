# shellcheck shell=bash
# Shared by the bench scripts that make a folder tree once and keep it:
# a tree is complete when its marker file names how it was made. Sourced,
# not run.

# leaftally_tree DIR LABEL COMMAND...
# Leaves DIR alone when it holds a complete tree of that LABEL; otherwise
# runs COMMAND DIR (into an empty DIR) and marks the tree complete. Refuses
# a DIR that holds anything else, so that no one's files are deleted.
leaftally_tree() {
  local dir=$1 label=$2
  shift 2
  local done=$dir/.leaftally-tree partial=$dir/.leaftally-tree-partial
  if [ -f "$done" ]; then
    if [ "$(cat "$done")" = "$label" ]; then
      echo "tree: $dir is ready ($label)"
      return 0
    fi
    echo "error: $dir holds another tree ($(cat "$done")); remove it first" >&2
    return 1
  fi
  if [ -e "$dir" ] && [ ! -f "$partial" ] && [ -n "$(ls -A "$dir")" ]; then
    echo "error: $dir is not empty and holds no tree of ours" >&2
    return 1
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  touch "$partial"
  "$@" "$dir"
  rm "$partial"
  printf '%s\n' "$label" >"$done"
  echo "tree: made $dir ($label)"
}
