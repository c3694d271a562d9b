#!/usr/bin/env python3
"""What the once-a-second tick of the task list costs the main thread with many tasks.

usage: task_tick.py [--build DIR] [--tasks N] [--ticks N]

Builds the benchmark-only program (twinfold-task-tick: the real tasks page, offscreen), fills
the list with tasks of every kind and times each tick: the remaining times recomputed, the
changed cells announced and the visible rows repainted. The aim is at most 2 ms a tick.
"""
import argparse, os, subprocess, sys

import bench_build


def main():
    parser = argparse.ArgumentParser()
    bench_build.add_build_option(parser)
    parser.add_argument("--tasks", type=int, default=1000)
    parser.add_argument("--ticks", type=int, default=300)
    args = parser.parse_args()
    binary = bench_build.build_program(args.build, "twinfold-task-tick")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([binary, str(args.tasks), str(args.ticks)], env=env)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
