#!/usr/bin/env python3
"""Runs the differential test against rsync -aAX --delete for a long time budget.

usage: differential_bench.py [--seconds N] [--seed N] [--build DIR]

The test suite runs the same comparison on random seeded trees for two seconds; this runs it
for --seconds (default 300), as root and, through the test's own helper, as an ordinary user,
starting at --seed. A failure names the seed and round, so that it can be repeated with
TWINFOLD_DIFFERENTIAL_SEED=N.
"""
import argparse, os, subprocess, sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1000)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = ap.parse_args()
    binary = os.path.join(args.build, "tests", "test_engine")
    if not os.path.exists(binary):
        subprocess.run(["cmake", "--build", args.build, "-j2", "--target", "test_engine"],
                       check=True)
    env = dict(os.environ, TWINFOLD_DIFFERENTIAL_SECONDS=str(args.seconds // 2),
               TWINFOLD_DIFFERENTIAL_SEED=str(args.seed))
    done = subprocess.run([binary, "--gtest_filter=RsyncDifferentialTest.*"], env=env)
    sys.exit(done.returncode)


if __name__ == "__main__":
    main()
