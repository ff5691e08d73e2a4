#!/usr/bin/env bash
# Times the window's exact count (File > Count pages exactly) of a tree
# against leaftally-cli --exact --sizes with its default workers, and the
# window's count of estimates, each as a whole process under /usr/bin/time
# -v (wall time and peak RSS), RUNS times each, interleaved, after one
# warming run of each. The window runs under a virtual X server; its own
# figure is the count alone, without starting the window.
#
#   bench/window_exact.sh TREE [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${1:?usage: bench/window_exact.sh TREE [RUNS]}
runs=${2:-5}

cmake --preset bench >/dev/null
cmake --build --preset bench --target leaftally_count_tree leaftally-cli leaftally-exact >/dev/null
window=build/bench/bench/leaftally_count_tree
cli=build/bench/cli/leaftally-cli
out=$(mktemp -d /tmp/leaftally-window-exact-XXXXXX)
trap 'rm -rf "$out"' EXIT

measure() { # name command...: one run, its figures appended to $out/name
  local name=$1
  shift
  /usr/bin/time -v "$@" >"$out/stdout" 2>"$out/time" || true
  local wall rss inner
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time")
  inner=$(sed -n 's/^whole run in the window: \([0-9]*\) ms/\1/p' "$out/stdout")
  echo "$wall $rss ${inner:--}" >>"$out/$name"
}

xvfb-run -a -s "-screen 0 1280x1024x24" true # one start-up of Xvfb ahead
for warm in yes $(seq "$runs"); do
  for name in cli window-exact window-estimate; do
    case $name in
      cli) cmd=("$cli" --exact --sizes "$tree") ;;
      window-exact) cmd=(xvfb-run -a "$window" --window-exact "$tree") ;;
      window-estimate) cmd=(xvfb-run -a "$window" --window "$tree") ;;
    esac
    if [ "$warm" = yes ]; then
      "${cmd[@]}" >/dev/null 2>&1 || true
    else
      measure "$name" "${cmd[@]}"
    fi
  done
done

# The median of each column: wall time (m:ss.cc), peak RSS (KiB), the
# window's own count (ms).
python3 - "$out" <<'PY'
import statistics, sys, os
out = sys.argv[1]
def secs(t):
    parts = t.split(':')
    return sum(float(p) * 60 ** i for i, p in enumerate(reversed(parts)))
for name in ("cli", "window-exact", "window-estimate"):
    rows = [line.split() for line in open(os.path.join(out, name))]
    wall = statistics.median(secs(r[0]) for r in rows)
    rss = statistics.median(int(r[1]) for r in rows)
    inner = [int(r[2]) for r in rows if r[2] != '-']
    inner_text = f", count alone {statistics.median(inner) / 1000:.3f} s" if inner else ""
    print(f"{name:16s} wall {wall:.3f} s, peak RSS {rss / 1024:.1f} MiB{inner_text} (median of {len(rows)})")
PY
