#!/usr/bin/env python3
"""How the window keeps up while a folder pane opens a folder of many subfolders.

usage: pane_fill.py [--build DIR] [--folders N] [--runs N] [--work DIR] [--keep]

Builds the benchmark-only program twinfold-pane-fill (a folder pane, offscreen), makes a folder
of N subfolders (every hundredth with a subfolder of its own, so the expand buttons vary), opens
it in the pane and reports the time until the first nodes appeared, the time until the fill
ended and the longest gap between two turns of the event loop. The aim: first nodes within
100 ms and no gap above 100 ms.
"""
import argparse, os, shutil, statistics, subprocess, sys, tempfile

import bench_build


def main():
    ap = argparse.ArgumentParser()
    bench_build.add_build_option(ap)
    ap.add_argument("--folders", type=int, default=20000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()

    binary = bench_build.build_program(args.build, "twinfold-pane-fill")
    work = args.work or tempfile.mkdtemp(prefix="twinfold-pane-fill-")
    folder = os.path.join(work, "many")
    if not os.path.isdir(folder):
        os.makedirs(folder)
        for i in range(args.folders):
            path = os.path.join(folder, f"folder_{i:05d}")
            os.mkdir(path)
            if i % 100 == 0:
                os.mkdir(os.path.join(path, "inner"))

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    rows = []
    for _ in range(args.runs):
        out = subprocess.run([binary, folder], env=env, capture_output=True, text=True, check=True)
        fields = out.stdout.split()
        values = dict(zip(fields[0::2], (int(v) for v in fields[1::2])))
        rows.append(values)

    print(f"{args.folders} subfolders, {args.runs} runs (ms)")
    print(f"{'measure':<22}{'median':>8}{'worst':>8}{'aim':>8}")
    for key, label, aim in (("first_ms", "first nodes shown", 100),
                            ("longest_gap_ms", "longest loop gap", 100),
                            ("done_ms", "fill complete", None)):
        series = [r[key] for r in rows]
        print(f"{label:<22}{statistics.median(series):>8.0f}{max(series):>8}"
              f"{(str(aim) if aim else '-'):>8}")
    if not args.keep and not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
