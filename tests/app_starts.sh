#!/usr/bin/env bash
# Starts the real program with arguments that a wx application would answer
# with a usage message and an exit, and checks that it ignores them: it is
# still running, with its window up, three seconds later. Run under xvfb-run.
#
#   app_starts.sh PROGRAM
set -u
program=$1

"$program" --help --no-such-option some/folder >/tmp/leaftally-app-starts.$$ 2>&1 &
pid=$!
for _ in $(seq 1 15); do
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || break
done

if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "the program exited (status $?) instead of ignoring its arguments:"
  cat /tmp/leaftally-app-starts.$$
  rm -f /tmp/leaftally-app-starts.$$
  exit 1
fi

kill "$pid"
wait "$pid" 2>/dev/null
if grep -qi -E 'usage|unknown|option' /tmp/leaftally-app-starts.$$; then
  echo "the program answered its arguments:"
  cat /tmp/leaftally-app-starts.$$
  rm -f /tmp/leaftally-app-starts.$$
  exit 1
fi
rm -f /tmp/leaftally-app-starts.$$
