#!/usr/bin/env python3
"""Measures `twinfold sync` against rsync -aAX --delete (and cp -a for the first mirror).

usage: mirror_bench.py [--twinfold PATH] [--work DIR] [--reps N] [--files N] [--dirs N]
                       [--small-files N] [--small-reps N] [--skip-small]
                       [--memory-entries N] [--skip-memory]

Builds a tree with ../shared/bench/make-tree.py, then, side by side in one run:
  1. an initial mirror into an empty destination (twinfold, rsync, cp -a),
  2. a re-run with nothing to do (twinfold, rsync),
  3. a re-run after 2 % of the files changed (twinfold, rsync),
and prints the median wall time of each with the ratios to the peers. Then it builds two trees
of many small files (0 to 4 KiB): its own (100 files to a folder) and one of 196,000 files in
4,000 folders, with extended attributes on a tenth of the files and folders and an ACL on
every hundredth, and times an initial mirror of each against rsync -aAX and cp -a (which
copy the attributes too).
Last it builds a tree of as many small entries and compares the peak memory (max RSS) of an initial
mirror and a no-op run.
Each repetition starts from the same state for every tool; the page cache is warm for all.
"""
import argparse, os, random, resource, shutil, statistics, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# shared/ lies beside the checkout, or beside the folder of work trees.
MAKE_TREE = next((p for p in (os.path.join(ROOT, *up, "shared", "bench", "make-tree.py")
                              for up in (("..",), ("..", "..")))
                  if os.path.exists(p)), os.path.join(ROOT, "..", "shared", "bench", "make-tree.py"))


def run(cmd):
    """Wall seconds and the peak RSS (KiB) of the largest process the command ran."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr.decode()}")
    return seconds, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before


def peak_rss(cmd):
    """Max RSS of one command, measured by GNU time in a process of its own."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True)
    return int(out.stderr.decode().strip().splitlines()[-1])


def remove(path):
    """rm -rf: several times faster than shutil.rmtree on a tree of many files."""
    subprocess.run(["rm", "-rf", "--", path], check=True)


def fresh(path):
    remove(path)
    os.makedirs(path)


DESTINATIONS = {"twinfold": "tf", "rsync": "rs", "cp -a": "cp"}


def tools(twinfold, source, work):
    """Commands per tool: mirror `source` into a destination of the tool's own."""
    name = os.path.basename(source)
    return {
        "twinfold": lambda: [twinfold, "sync", source, f"{work}/tf", "--yes", "--quiet"],
        "rsync": lambda: ["rsync", "-aAX", "--delete", source + "/", f"{work}/rs/{name}/"],
        "cp -a": lambda: ["cp", "-a", source, f"{work}/cp/"],
    }


def change_files(source, fraction, seed):
    files = []
    for folder, _, names in os.walk(source):
        files += [os.path.join(folder, n) for n in names]
    files.sort()
    rnd = random.Random(seed)
    chosen = rnd.sample(files, max(1, int(len(files) * fraction)))
    for path in chosen:
        with open(path, "ab") as f:
            f.write(b"changed")
        t = time.time() - rnd.randrange(10, 1000)
        os.utime(path, (t, t))
    return len(chosen)


def median_line(label, times, peers):
    m = statistics.median(times[label])
    ratios = "  ".join(f"{m / statistics.median(times[p]):.2f} x {p}" for p in peers)
    return f"  {label:9s} {m * 1000:8.0f} ms   {ratios}"


def speed(args):
    work = os.path.join(args.work, "speed")
    source = os.path.join(work, "source")
    remove(work)
    subprocess.run([sys.executable, MAKE_TREE, source, "--files", str(args.files), "--dirs",
                    str(args.dirs)], check=True)
    cmds = tools(args.twinfold, source, work)
    initial, noop, changed = {}, {}, {}
    for rep in range(args.reps):
        for tool in ("twinfold", "rsync", "cp -a"):
            fresh(f"{work}/{DESTINATIONS[tool]}")
            initial.setdefault(tool, []).append(run(cmds[tool]())[0])
        for tool in ("twinfold", "rsync"):
            noop.setdefault(tool, []).append(run(cmds[tool]())[0])
        n = change_files(source, 0.02, rep)
        for tool in ("twinfold", "rsync"):
            changed.setdefault(tool, []).append(run(cmds[tool]())[0])
    files = sum(len(f) for _, _, f in os.walk(source))
    size = sum(os.path.getsize(os.path.join(d, n)) for d, _, f in os.walk(source) for n in f)
    print(f"Tree: {files} files, {size / 1048576:.0f} MiB; {args.reps} repetitions, medians")
    print("Initial mirror (targets: <= 0.6 x rsync, <= 1.1 x cp -a)")
    print(median_line("twinfold", initial, ["rsync", "cp -a"]))
    print(median_line("rsync", initial, ["cp -a"]))
    print(median_line("cp -a", initial, []))
    print("No-op re-run (target: <= 0.6 x rsync)")
    print(median_line("twinfold", noop, ["rsync"]))
    print(median_line("rsync", noop, []))
    print(f"Re-run after {n} files (2 %) changed")
    print(median_line("twinfold", changed, ["rsync"]))
    print(median_line("rsync", changed, []))


# An access ACL granting user 1234 read rights (the kernel's form of system.posix_acl_access).
ACL = (b"\x02\x00\x00\x00"
       b"\x01\x00\x06\x00\xff\xff\xff\xff" b"\x02\x00\x04\x00\xd2\x04\x00\x00"
       b"\x04\x00\x04\x00\xff\xff\xff\xff" b"\x10\x00\x04\x00\xff\xff\xff\xff"
       b"\x20\x00\x00\x00\xff\xff\xff\xff")


def add_attributes(path, i):
    """A user attribute on every tenth entry, an ACL on every hundredth."""
    if i % 10 == 0:
        os.setxattr(path, "user.origin", f"bench {i}".encode())
    if i % 100 == 0:
        os.setxattr(path, "system.posix_acl_access", ACL)


def make_small_tree(root, files, per_folder, seed=7, attributes=False):
    """`files` files of 0 to 4 KiB, `per_folder` to a folder, two levels deep."""
    rnd = random.Random(seed)
    block = bytes(rnd.getrandbits(8) for _ in range(8192))
    t0 = 1577836800
    for i in range(files):
        folder = os.path.join(root, f"group {i // (per_folder * 20)}", f"folder_{i // per_folder}")
        if i % per_folder == 0:
            os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"file {i}.txt")
        size = rnd.randrange(4097)
        with open(path, "wb") as f:
            f.write(block[i % 4096:i % 4096 + size])
        if attributes:
            add_attributes(path, i)
            if i % per_folder == 0:
                add_attributes(folder, i // per_folder)
        t = t0 + rnd.randrange(10 ** 8)
        os.utime(path, (t, t))


def small_files(args, files, per_folder, title):
    work = os.path.join(args.work, "small")
    source = os.path.join(work, "source")
    remove(work)
    make_small_tree(source, files, per_folder, attributes=True)
    cmds = tools(args.twinfold, source, work)
    initial = {}
    for rep in range(args.small_reps):
        for tool in ("twinfold", "rsync", "cp -a"):
            fresh(f"{work}/{DESTINATIONS[tool]}")
            initial.setdefault(tool, []).append(run(cmds[tool]())[0])
    for tool in DESTINATIONS.values():
        remove(f"{work}/{tool}")
    size = sum(os.path.getsize(os.path.join(d, n)) for d, _, f in os.walk(source) for n in f)
    folders = sum(1 for _ in os.walk(source)) - 1
    print(f"Small files, {title}: {files} files of 0-4 KiB in {folders} folders, "
          f"{size / 1048576:.0f} MiB, attributes present; {args.small_reps} repetitions, medians")
    print("Initial mirror (target: <= 1.0 x cp -a)")
    print(median_line("twinfold", initial, ["rsync", "cp -a"]))
    print(median_line("rsync", initial, ["cp -a"]))
    print(median_line("cp -a", initial, []))
    remove(work)


def memory(args):
    work = os.path.join(args.work, "memory")
    source = os.path.join(work, "source")
    remove(work)
    entries = args.memory_entries
    dirs = entries // 20
    # Memory follows the number of entries, not their bytes: small files build the tree fast.
    make_small_tree(source, entries - dirs, 20)
    cmds = tools(args.twinfold, source, work)
    print(f"Peak memory, {entries} entries (target: twinfold <= rsync)")
    for label in ("initial", "no-op"):
        if label == "initial":
            fresh(f"{work}/tf")
            fresh(f"{work}/rs")
        tf = peak_rss(cmds["twinfold"]())
        rs = peak_rss(cmds["rsync"]())
        print(f"  {label:8s} twinfold {tf / 1024:7.1f} MiB   rsync {rs / 1024:7.1f} MiB "
              f"(its largest process)   {tf / rs:.2f} x rsync")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--twinfold", default=os.path.join(ROOT, "build", "bin", "twinfold"))
    ap.add_argument("--work", default="/var/tmp/twinfold-bench")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--dirs", type=int, default=1000)
    ap.add_argument("--small-files", type=int, default=200000)
    ap.add_argument("--small-reps", type=int, default=2)
    ap.add_argument("--skip-speed", action="store_true")
    ap.add_argument("--skip-small", action="store_true")
    ap.add_argument("--memory-entries", type=int, default=200000)
    ap.add_argument("--skip-memory", action="store_true")
    args = ap.parse_args()
    args.twinfold = os.path.abspath(args.twinfold)
    # The runs' log and remembered drives stay with the benchmark, out of the user's own.
    os.environ["XDG_STATE_HOME"] = os.path.join(args.work, "state")
    load = os.getloadavg()
    print(f"Load average at the start: {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} "
          f"on {os.cpu_count()} cores")
    if not args.skip_speed:
        speed(args)
    if not args.skip_small:
        small_files(args, args.small_files, 100, "the benchmark's own tree")
        small_files(args, 196000, 49, "the tree of 4,000 folders")
    if not args.skip_memory:
        memory(args)
    remove(args.work)


if __name__ == "__main__":
    main()
