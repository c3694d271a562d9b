#!/usr/bin/env python3
"""Measures what verifying copies costs: `twinfold sync --verify` against a plain `twinfold sync`,
on data that is not in the page cache.

usage: verify_bench.py [--twinfold PATH] [--work DIR] [--reps N] [--large N] [--large-mib M]
                       [--small N]

As root: makes two ext4 images on loop devices, one for the source and one for the mirrors,
fills the source with N large files of M MiB and a number of small files (random bytes), and
times, for each repetition, an initial mirror into an empty folder with and without --verify.
The page cache is dropped before each timed run, and each run is timed up to a `sync` of the
mirror's drive: a plain copy leaves its bytes to the kernel to write later, a verified one has
flushed them, so both are timed until the bytes are on the drive. Prints the medians and the
ratio verify / plain, whose goal is 2.1 at most.
"""
import argparse, os, random, statistics, subprocess, sys, tempfile, time

from bench_build import ROOT

GOAL = 2.1


def sh(*cmd):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout.decode().strip()


class LoopImage:
    """An ext4 image of `mib` MiB mounted on a loop device at `mount`."""

    def __init__(self, path, mount, mib):
        self.path, self.mount = path, mount
        with open(path, "wb") as f:
            f.truncate(mib << 20)
        sh("mkfs.ext4", "-q", "-F", path)
        self.loop = sh("losetup", "--find", "--show", path)
        os.makedirs(mount, exist_ok=True)
        sh("mount", self.loop, mount)

    def close(self):
        subprocess.run(["umount", self.mount])
        subprocess.run(["losetup", "-d", self.loop])
        os.remove(self.path)


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def fill(source, large, large_mib, small, seed):
    rnd = random.Random(seed)
    os.makedirs(source)
    block = os.urandom(1 << 20)
    for i in range(large):
        with open(os.path.join(source, f"large-{i}.bin"), "wb") as f:
            for _ in range(large_mib):
                f.write(block[rnd.randrange(64):] + block[:rnd.randrange(64)])
    for i in range(small):
        folder = os.path.join(source, f"folder-{i // 100}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"small-{i}.txt"), "wb") as f:
            f.write(os.urandom(rnd.randrange(1, 64 << 10)))


def timed_mirror(twinfold, source, destination, verify, state):
    subprocess.run(["rm", "-rf", "--", destination, state], check=True)
    os.makedirs(destination)
    # A state folder of its own: a mirror remembered from the run before would make the empty
    # destination look like an unplugged drive.
    os.makedirs(state)
    drop_caches()
    cmd = [twinfold, "sync", source, destination, "--yes", "--quiet"] + (["--verify"] if verify else [])
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          env=dict(os.environ, XDG_STATE_HOME=state))
    subprocess.run(["sync", "-f", destination], check=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr.decode()}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--twinfold", default=os.path.join(ROOT, "build", "bin", "twinfold"))
    parser.add_argument("--work", default=None)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--large", type=int, default=4)
    parser.add_argument("--large-mib", type=int, default=64)
    parser.add_argument("--small", type=int, default=1000)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("verify_bench.py needs root: it mounts loop images and drops the page cache")
    if not os.access(args.twinfold, os.X_OK):
        sys.exit(f"no twinfold at {args.twinfold}: build it first (scripts/build.sh)")
    work = tempfile.mkdtemp(prefix="twinfold-verify-bench-", dir=args.work)
    data_mib = args.large * args.large_mib + args.small * 32 // 1024
    image_mib = max(256, data_mib * 3)
    source_image = LoopImage(os.path.join(work, "source.img"), os.path.join(work, "src"), image_mib)
    mirror_image = None
    try:
        mirror_image = LoopImage(os.path.join(work, "mirror.img"), os.path.join(work, "dst"),
                                 image_mib)
        source = os.path.join(source_image.mount, "data")
        fill(source, args.large, args.large_mib, args.small, 1)
        times = {False: [], True: []}
        for _ in range(args.reps):
            for verify in (False, True):
                times[verify].append(timed_mirror(args.twinfold, source,
                                                  os.path.join(mirror_image.mount, "m"), verify,
                                                  os.path.join(work, "state")))
        plain = statistics.median(times[False])
        verified = statistics.median(times[True])
        ratio = verified / plain
        print(f"data: {args.large} x {args.large_mib} MiB and {args.small} small files, "
              f"caches dropped before each run, timed up to sync")
        print(f"plain copy:          {plain:8.3f} s (median of {args.reps})")
        print(f"copy with --verify:  {verified:8.3f} s (median of {args.reps})")
        print(f"ratio verify/plain:  {ratio:8.2f} (goal <= {GOAL})")
        return 0 if ratio <= GOAL else 1
    finally:
        if mirror_image:
            mirror_image.close()
        source_image.close()
        subprocess.run(["rm", "-rf", "--", work])


if __name__ == "__main__":
    sys.exit(main())
