#!/usr/bin/env python3
"""How the window keeps up while a folder open in a pane fills with a burst of files and folders.

usage: pane_watch.py [--build DIR] [--folders N] [--files N] [--runs N] [--work DIR] [--keep]

Builds the benchmark-only program twinfold-pane-watch (the real window with its
directory-change monitor, offscreen), opens an empty folder in the left pane, and lets a thread
make N files and M folders in it as fast as it can. A probe posts an event every 5 ms; the table
shows, per run, how long the burst took, when the tree showed every new folder (from the burst's
start), whether it then showed exactly those folders, and the longest wait of an event for the
event loop. The aim: no wait above 100 ms, and exactly the new folders shown.
"""
import argparse, os, shutil, subprocess, sys, tempfile

import bench_build


def main():
    ap = argparse.ArgumentParser()
    bench_build.add_build_option(ap)
    ap.add_argument("--folders", type=int, default=1000)
    ap.add_argument("--files", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()

    binary = bench_build.build_program(a.build, "twinfold-pane-watch")
    work = a.work or tempfile.mkdtemp(prefix="twinfold-pane-watch-")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    rows = []
    try:
        for run in range(a.runs):
            folder = os.path.join(work, f"run{run}", "open")
            program = os.path.join(work, f"run{run}", "program")
            os.makedirs(folder)
            os.makedirs(program)
            done = subprocess.run([binary, folder, program, str(a.folders), str(a.files)],
                                  env=env, capture_output=True, text=True, timeout=600)
            line = next((l for l in done.stdout.splitlines() if l.startswith("folders=")), None)
            if done.returncode != 0 or line is None:
                sys.exit(f"run {run} failed ({done.returncode}):\n{done.stderr}")
            rows.append(dict(part.split("=", 1) for part in line.split()))
            shutil.rmtree(os.path.join(work, f"run{run}"), ignore_errors=True)
    finally:
        if not a.keep and not a.work:
            shutil.rmtree(work, ignore_errors=True)

    print(f"{a.folders} folders and {a.files} files made at once in a folder open in a pane")
    print(f"{'run':>3} {'burst ms':>9} {'caught up ms':>13} {'nodes':>6} {'exact':>6} "
          f"{'longest wait ms':>16} {'waits >100 ms':>14}")
    for i, r in enumerate(rows, 1):
        print(f"{i:>3} {r['burst_ms']:>9} {r['caught_up_ms']:>13} {r['nodes']:>6} {r['exact']:>6} "
              f"{r['longest_wait_ms']:>16} {r['waits_over_100ms']:>14}")
    worst = max(float(r["longest_wait_ms"]) for r in rows)
    exact = all(r["exact"] == "yes" for r in rows)
    lag = max(float(r["caught_up_ms"]) - float(r["burst_ms"]) for r in rows)
    print(f"\nlongest wait overall: {worst:.1f} ms (aim: at most 100 ms); "
          f"tree exact every run: {'yes' if exact else 'no'}; "
          f"caught up at most {lag:.0f} ms after the burst ended")
    return 0 if exact and worst <= 100 else 1


if __name__ == "__main__":
    sys.exit(main())
