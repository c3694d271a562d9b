#!/usr/bin/env python3
"""Mirrors onto a NAS-like share: `twinfold sync` onto an sshfs mount, side by side with
`rsync -a --delete` onto the same mount and with rsync's own remote mode (`rsync -a --delete
-e ssh`), which talks to an rsync on the server instead of going through the mount.

usage: nas_bench.py [--twinfold PATH] [--files N] [--reps N]

Needs root, sshd, sshfs and rsync. Starts an sshd of its own on a free port of 127.0.0.1 with
keys made for the run, serves a temporary folder and mounts it; the network is the loopback,
so the figures show the cost of the round trips, not of a slow link. Prints the median wall
time of a first mirror and of a no-op run for each tool, and the ratios to twinfold's.
"""
import argparse, os, shutil, socket, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def timed(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr.decode()}")
    return time.perf_counter() - start


def make_tree(root, files):
    for i in range(files):
        folder = os.path.join(root, f"d{i % 100}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i}"), "wb") as f:
            f.write(os.urandom(1024 + (i * 37) % 8192))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--twinfold", default=os.path.join(ROOT, "build", "bin", "twinfold"))
    parser.add_argument("--files", type=int, default=3000)
    parser.add_argument("--reps", type=int, default=3)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root (sshd and the mount)")
    for tool in ("sshfs", "rsync", "ssh-keygen"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed")

    work = tempfile.mkdtemp(prefix="twinfold-nas-bench-")
    # The runs' log and remembered drives stay with the benchmark, out of the user's own.
    os.environ["XDG_STATE_HOME"] = os.path.join(work, "state")
    port = free_port()
    key = os.path.join(work, "user")
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(work, "host")], check=True)
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
    shutil.copy(key + ".pub", os.path.join(work, "keys"))
    os.makedirs("/run/sshd", exist_ok=True)
    with open(os.path.join(work, "sshd_config"), "w") as f:
        f.write(f"Port {port}\nListenAddress 127.0.0.1\nHostKey {work}/host\n"
                f"AuthorizedKeysFile {work}/keys\nPasswordAuthentication no\n"
                "PermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                "Subsystem sftp internal-sftp\n")
    sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-f", os.path.join(work, "sshd_config")])
    ssh = (f"ssh -p {port} -i {key} -o StrictHostKeyChecking=no "
           "-o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR")
    served, mount, source = (os.path.join(work, n) for n in ("served", "nas", "src"))
    for folder in (served, mount, source):
        os.makedirs(folder)
    time.sleep(0.5)
    try:
        subprocess.run(["sshfs", "-p", str(port), "-o", f"IdentityFile={key}", "-o",
                        "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                        "BatchMode=yes", f"root@127.0.0.1:{served}", mount], check=True)
        make_tree(source, args.files)
        tools = {
            "twinfold": lambda dest: [args.twinfold, "sync", source, dest, "--yes", "--quiet"],
            "rsync onto the mount": lambda dest: ["rsync", "-a", "--delete", source, dest],
            "rsync -e ssh": lambda dest: ["rsync", "-a", "--delete", "-e", ssh, source,
                                          f"root@127.0.0.1:{dest.replace(mount, served)}"],
        }
        first = {name: [] for name in tools}
        noop = {name: [] for name in tools}
        for _ in range(args.reps):
            for name, command in tools.items():
                dest = os.path.join(mount, name.split()[0] + ("-ssh" if "ssh" in name else ""))
                shutil.rmtree(dest.replace(mount, served), ignore_errors=True)
                os.makedirs(dest.replace(mount, served))
                first[name].append(timed(command(dest)))
                noop[name].append(timed(command(dest)))
        print(f"{args.files} files onto an sshfs mount of 127.0.0.1, median of {args.reps}")
        for label, figures in (("first mirror", first), ("no-op run", noop)):
            ours = statistics.median(figures["twinfold"])
            for name, times in figures.items():
                median = statistics.median(times)
                print(f"  {label:13} {name:22} {median:7.3f} s   twinfold / this: "
                      f"{ours / median:5.2f}x")
    finally:
        subprocess.run(["fusermount", "-u", mount])
        sshd.terminate()
        sshd.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
