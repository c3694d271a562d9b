#!/usr/bin/env python3
"""What the big-deletion guard adds to a run's comparison.

usage: deletion_guard.py [--build DIR] [--folders N] [--files N] [--rounds N]

Builds the benchmark-only program (twinfold-deletion-guard-bench), which makes a pair of
--folders folders of --files files each with every other folder renamed in the source (the
worst case for matching renames), times the comparison a run makes (reading both trees and
counting the plan, the guard included) and then the guard's bookkeeping replayed alone on the
same plan. The aim is under 1 % of the comparison; the program fails above it.
"""
import argparse, subprocess, sys

import bench_build


def main():
    parser = argparse.ArgumentParser()
    bench_build.add_build_option(parser)
    parser.add_argument("--folders", type=int, default=200)
    parser.add_argument("--files", type=int, default=500)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    binary = bench_build.build_program(args.build, "twinfold-deletion-guard-bench")
    result = subprocess.run([binary, str(args.folders), str(args.files), str(args.rounds)])
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
