#!/usr/bin/env python3
"""What the directory-change monitor costs: memory of many watched folders, and how soon a
burst of new entries in one watched folder reaches the main thread's queue.

usage: monitor_bench.py [--build DIR] [--folders N] [--files N] [--burst-folders N]
                        [--rounds N] [--bytes N]

Builds the benchmark-only program (twinfold-monitor-bench: the real monitor on inotify, with
a thread standing in for the window's event loop) and prints its table. Memory: the monitor's
heap and the process's RSS for --folders watches, the kernel's slab share per watch, and the
ratio against keeping a 64 KiB read buffer for every watch. Burst: --files
files (of --bytes bytes) and --burst-folders folders made as fast as possible, timed until the
last change was queued and handled; no change may be lost.
"""
import argparse, subprocess, sys

import bench_build


def main():
    parser = argparse.ArgumentParser()
    bench_build.add_build_option(parser)
    parser.add_argument("--folders", type=int, default=1000)
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--burst-folders", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--bytes", type=int, default=0)
    args = parser.parse_args()
    binary = bench_build.build_program(args.build, "twinfold-monitor-bench")
    result = subprocess.run([binary, str(args.folders), str(args.files), str(args.burst_folders),
                             str(args.rounds), str(args.bytes)])
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
