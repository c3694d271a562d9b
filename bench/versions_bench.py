#!/usr/bin/env python3
"""What keeping previous versions costs a run, and what pruning them costs.

usage: versions_bench.py [--twinfold PATH] [--work DIR] [--files N] [--reps N]
                         [--prune-entries N]

1. Versioning: a mirror of N files (default 10,000, 4 KiB each, 100 to a folder) whose every
   file changed in the source is synchronised twice from the same state, deleting for good and
   with --versions, and the median wall times compared (the aim: under 5 % more). Each file
   kept as a version must be the very file the mirror held (same inode): moved, no byte copied.
2. Pruning: a run of versions of N entries (default 1,000,000) past its age is pruned with
   `twinfold prune`, against a no-op `twinfold sync` of a mirror of as many entries (the aim:
   no longer). The versions are hard links of the source's files, made with cp -al.
The page cache is warm for both sides of each comparison.
"""
import argparse, os, shutil, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bench_build  # noqa: E402


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr.decode()}")
    return seconds


def remove(path):
    subprocess.run(["rm", "-rf", path], check=True)


def make_tree(root, files, size=4096, per_folder=100, stamp=1700000000):
    os.makedirs(root, exist_ok=True)
    data = os.urandom(size)
    for i in range(files):
        folder = os.path.join(root, f"d{i // per_folder:05d}")
        if i % per_folder == 0:
            os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"f{i:07d}.bin")
        with open(path, "wb") as out:
            out.write(data)
        os.utime(path, (stamp, stamp))


def versioning(twinfold, work, files, reps):
    source = os.path.join(work, "src")
    make_tree(source, files, stamp=1700000000)
    base = os.path.join(work, "base")
    os.makedirs(base)
    timed([twinfold, "sync", source, base, "--yes", "--quiet"])
    # Every source file changes (a later time, other bytes).
    for folder, _, names in os.walk(source):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "r+b") as out:
                out.write(b"changed!")
            os.utime(path, (1700001000, 1700001000))
    times = {"delete": [], "versions": []}
    for rep in range(reps):
        for mode in ("delete", "versions"):
            dest = os.path.join(work, f"dst-{mode}")
            remove(dest)
            subprocess.run(["cp", "-a", base, dest], check=True)
            mirror = os.path.join(dest, "src")
            inodes = {}
            if mode == "versions" and rep == 0:
                for folder, _, names in os.walk(mirror):
                    for name in names:
                        path = os.path.join(folder, name)
                        inodes[os.path.relpath(path, mirror)] = os.lstat(path).st_ino
            extra = ["--versions"] if mode == "versions" else []
            times[mode].append(timed([twinfold, "sync", source, dest, "--yes", "--quiet"] + extra))
            if inodes:
                runs = [name for name in os.listdir(os.path.join(dest, ".versions", "src"))
                        if not name.startswith(".")]  # the pair's lock file
                if len(runs) != 1:
                    sys.exit(f"expected one run folder, found {runs}")
                run = os.path.join(dest, ".versions", "src", runs[0])
                moved = sum(1 for rel, ino in inodes.items()
                            if os.lstat(os.path.join(run, rel)).st_ino == ino)
                print(f"versions kept by rename (same inode): {moved} of {len(inodes)}")
                if moved != len(inodes):
                    sys.exit("some versions were copied, not moved")
    plain = statistics.median(times["delete"])
    kept = statistics.median(times["versions"])
    print(f"sync of {files} replaced files: deleting {plain:.3f} s, keeping versions "
          f"{kept:.3f} s, ratio {kept / plain:.3f} ({(kept / plain - 1) * 100:+.1f} %)")
    remove(os.path.join(work, "dst-delete"))
    remove(os.path.join(work, "dst-versions"))
    remove(base)
    remove(source)


def pruning(twinfold, work, entries, reps):
    per_folder = 1000
    source = os.path.join(work, "big")
    make_tree(source, entries - entries // per_folder, size=0, per_folder=per_folder)
    dest = os.path.join(work, "dst")
    os.makedirs(dest)
    subprocess.run(["cp", "-a", source, dest], check=True)
    counted = sum(len(d) + len(f) for _, d, f in os.walk(source))
    print(f"tree of {counted} entries")
    scans, prunes = [], []
    versions = os.path.join(dest, ".versions", "big")
    # Alternated, so that a change of the machine's load falls on both sides alike.
    for _ in range(reps):
        scans.append(timed([twinfold, "sync", source, dest, "--yes", "--quiet"]))
        remove(os.path.join(dest, ".versions"))
        os.makedirs(versions)
        subprocess.run(["cp", "-al", source, os.path.join(versions, "2020-01-01 000000")],
                       check=True)
        os.makedirs(os.path.join(versions, "2099-01-01 000000"))
        # Warm the cache for the prune as the scans had it.
        subprocess.run(["du", "-s", versions], check=True, stdout=subprocess.DEVNULL)
        prunes.append(timed([twinfold, "prune", source, dest, "--days", "30", "--runs", "1"]))
        if os.path.exists(os.path.join(versions, "2020-01-01 000000")):
            sys.exit("the old run was not pruned")
    scan = statistics.median(scans)
    prune = statistics.median(prunes)
    print(f"{counted} entries: no-op sync {scan:.3f} s, prune {prune:.3f} s, "
          f"ratio {prune / scan:.3f}")
    remove(dest)
    remove(source)


def main():
    parser = argparse.ArgumentParser()
    bench_build.add_build_option(parser)
    parser.add_argument("--twinfold")
    parser.add_argument("--work")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--prune-entries", type=int, default=1000000)
    parser.add_argument("--reps", type=int, default=3)
    args = parser.parse_args()
    twinfold = args.twinfold or os.path.join(args.build, "bin", "twinfold")
    if not os.path.exists(twinfold):
        sys.exit(f"no {twinfold}: build the target twinfold first")
    work = tempfile.mkdtemp(prefix="versions-bench-", dir=args.work)
    # The runs' log and remembered drives stay with the benchmark, out of the user's own.
    os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")
    try:
        versioning(twinfold, work, args.files, args.reps)
        pruning(twinfold, work, args.prune_entries, args.reps)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
