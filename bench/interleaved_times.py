#!/usr/bin/env python3
"""Times commands in turn, round after round, and prints the medians.

    bench/interleaved_times.py RUNS NAME=COMMAND [NAME=COMMAND ...]

Each COMMAND (split as a shell splits words, run without a shell, its
output thrown away) runs once to warm the cache, then RUNS times, the
commands taking turns: on a shared machine whose speed drifts, every command
meets the same drift, where timing one command's runs after the other's
would charge the drift to one of them. Prints per command the medians of
wall, user, system and processor (user + system) milliseconds, as the
kernel accounts them to the child (it may split a short run's time between
user and system by the tick: the processor total is the figure to trust),
and the ratios of the wall and processor medians to the first command's
(the floor, say bench/count_tree_floor.c).
"""
import os
import shlex
import statistics
import sys
import time


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit():
        sys.exit(__doc__.strip().splitlines()[2].strip())
    runs = int(sys.argv[1])
    commands = []
    for arg in sys.argv[2:]:
        name, sep, command = arg.partition("=")
        if not sep or not command:
            sys.exit(f"interleaved_times.py: expected NAME=COMMAND, not {arg!r}")
        commands.append((name, shlex.split(command)))
    devnull = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]

    def run(argv):
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) not in (0, 1):
            sys.exit(f"interleaved_times.py: {shlex.join(argv)} failed ({status})")
        return wall * 1e3, usage.ru_utime * 1e3, usage.ru_stime * 1e3

    for _, argv in commands:
        run(argv)
    times = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, argv in commands:
            times[name].append(run(argv))

    print(f"{'(medians of ' + str(runs) + ', ms)':40s} {'wall':>8s} {'user':>8s} {'sys':>8s}"
          f" {'cpu':>8s} {'wall_x':>7s} {'cpu_x':>7s}")
    first = None
    for name, _ in commands:
        wall = statistics.median(t[0] for t in times[name])
        user = statistics.median(t[1] for t in times[name])
        system = statistics.median(t[2] for t in times[name])
        cpu = statistics.median(t[1] + t[2] for t in times[name])
        first = first or (wall, cpu)
        print(f"{name:40s} {wall:8.2f} {user:8.2f} {system:8.2f} {cpu:8.2f}"
              f" {wall / first[0]:7.3f} {cpu / first[1]:7.3f}")


if __name__ == "__main__":
    main()
