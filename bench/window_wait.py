#!/usr/bin/env python3
"""How long the window's events wait while a scheduled run of a 200,000-entry tree goes on.

usage: window_wait.py [--build DIR] [--binary PATH] [--work DIR] [--folders N] [--files N]
                      [--first-multi] [--keep]

Builds the benchmark-only window program (twinfold-window-wait: the real window, driver and
scheduler, offscreen), makes a tree of small files, and runs one scheduled synchronisation at a
time in it:
  1. main-thread mode, the first mirror into an empty destination;
  2. main-thread mode, after 5 % of the files were deleted, 5 % changed and 5 % added;
  3. multi-threaded mode, after another such round of changes
     (with --first-multi also a first mirror in multi-threaded mode).
A probe thread posts an event every 5 ms; the table shows, for each step of each run, the
longest time such an event waited for the event loop. The aim is at most 100 ms everywhere.
"""
import argparse, os, random, shutil, subprocess, sys, time

import bench_build

STEPS = ["analysis", "deletes", "copies", "closing"]


def make_tree(root, folders, files, seed):
    rnd = random.Random(seed)
    os.makedirs(root)
    dirs = [root]
    for i in range(folders):
        parent = rnd.choice(dirs[-40:] + dirs[:3])
        path = os.path.join(parent, f"folder_{i}")
        os.mkdir(path)
        dirs.append(path)
    for i in range(files):
        with open(os.path.join(rnd.choice(dirs), f"file_{i}.txt"), "wb") as out:
            out.write(rnd.randbytes(rnd.randint(0, 2048)))
    return dirs


def all_files(root):
    found = []
    for folder, _, names in os.walk(root):
        found.extend(os.path.join(folder, name) for name in names)
    return found


def change(root, seed, fraction=0.05):
    """Deletes, rewrites and adds `fraction` of the files each; removes a few folders too."""
    rnd = random.Random(seed)
    files = all_files(root)
    rnd.shuffle(files)
    n = int(len(files) * fraction)
    for path in files[:n]:
        os.remove(path)
    later = time.time() + 10
    for path in files[n:2 * n]:
        with open(path, "ab") as out:
            out.write(b"changed")
        os.utime(path, (later, later))
    folders = [f for f, _, _ in os.walk(root) if f != root]
    for path in files[2 * n:3 * n]:
        base, ext = os.path.splitext(path)
        with open(f"{base}_new{seed}{ext}", "wb") as out:
            out.write(rnd.randbytes(rnd.randint(0, 2048)))
    for folder in rnd.sample(folders, min(20, len(folders))):
        shutil.rmtree(folder, ignore_errors=True)


def run(binary, source, destination, program_dir, multi):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    cmd = [binary, source, destination, program_dir] + (["--multi"] if multi else [])
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=3600)
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr}")
    result = {}
    for line in done.stdout.splitlines():
        fields = dict(part.split("=", 1) for part in line.split(" ") if "=" in part)
        if "step" in fields:
            result[fields["step"]] = (float(fields["longest_wait_ms"]), int(fields["events"]))
        elif "run_seconds" in fields:
            result["seconds"] = float(fields["run_seconds"])
    result["summary"] = done.stdout.splitlines()[0] if done.stdout else ""
    return result


def main():
    ap = argparse.ArgumentParser()
    bench_build.add_build_option(ap)
    ap.add_argument("--binary")
    ap.add_argument("--work", default="/tmp/twinfold-window-wait")
    ap.add_argument("--folders", type=int, default=10000)
    ap.add_argument("--files", type=int, default=190000)
    ap.add_argument("--first-multi", action="store_true")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()

    binary = a.binary
    if not binary:
        binary = bench_build.build_program(a.build, "twinfold-window-wait")

    shutil.rmtree(a.work, ignore_errors=True)
    source = os.path.join(a.work, "tree")
    program_dir = os.path.join(a.work, "program")
    os.makedirs(program_dir)
    print(f"making a tree of {a.folders} folders and {a.files} files ...", flush=True)
    make_tree(source, a.folders, a.files, 1)

    runs = []
    if a.first_multi:
        runs.append(("multi-threaded", "first mirror", None, "dst-multi", True))
    runs += [
        ("main-thread", "first mirror", None, "dst", False),
        ("main-thread", "5 % changed", 2, "dst", False),
        ("multi-threaded", "5 % changed", 3, "dst", True),
    ]
    rows = []
    for mode, what, seed, destination, multi in runs:
        if seed is not None:
            change(source, seed)
        os.makedirs(os.path.join(a.work, destination), exist_ok=True)
        print(f"{mode}, {what} ...", flush=True)
        rows.append((mode, what, run(binary, source, os.path.join(a.work, destination),
                                     program_dir, multi)))

    print()
    print("longest wait of an event for the window's event loop, ms (events probed)")
    header = f"{'mode':<15} {'run':<13} {'seconds':>8} " + " ".join(f"{s:>16}" for s in STEPS)
    print(header)
    worst = 0.0
    for mode, what, result in rows:
        cells = []
        for step in STEPS:
            longest, events = result.get(step, (0.0, 0))
            cells.append(f"{longest:>8.1f} ({events:>5})" if events else f"{'-':>16}")
            worst = max(worst, longest)
        print(f"{mode:<15} {what:<13} {result.get('seconds', 0):>8.1f} " + " ".join(cells))
    print(f"\nlongest wait overall: {worst:.1f} ms (aim: at most 100 ms)")
    if not a.keep:
        shutil.rmtree(a.work, ignore_errors=True)


if __name__ == "__main__":
    main()
