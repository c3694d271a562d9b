#!/usr/bin/env python3
"""What the once-a-second tick of the task list costs the main thread with many tasks.

usage: task_tick.py [--build DIR] [--tasks N] [--ticks N]

Builds the benchmark-only program (twinfold-task-tick: the real tasks page, offscreen), fills
the list with tasks of every kind and times each tick: the remaining times recomputed, the
changed cells announced and the visible rows repainted. The aim is at most 2 ms a tick.
"""
import argparse, os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--tasks", type=int, default=1000)
    parser.add_argument("--ticks", type=int, default=300)
    args = parser.parse_args()
    subprocess.run(["cmake", "--build", args.build, "-j2", "--target", "twinfold-task-tick"],
                   check=True, stdout=subprocess.DEVNULL)
    binary = os.path.join(args.build, "bench", "twinfold-task-tick")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([binary, str(args.tasks), str(args.ticks)], env=env)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
