"""The benchmark scripts' shared start: where the build is, and building the benchmark-only
program a script measures (none of them is part of the normal build)."""
import os, subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def add_build_option(parser):
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))


def build_program(build, target):
    """Brings the target up to date and returns the path of its program."""
    subprocess.run(["cmake", "--build", build, "-j2", "--target", target],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "bench", target)
