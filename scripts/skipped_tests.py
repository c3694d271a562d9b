#!/usr/bin/env python3
"""Lists the tests the last ctest run skipped, with their reasons, from its full log.

ctest reports GoogleTest's skips, but counts a Qt Test program whose functions skipped as
passed; both leave their reason in the log, so both are read from there.

Run as root, the suite is expected to be whole: a skip fails the run unless its reason names
something beyond root that this machine lacks (a tool or locale not installed, a folder for
pictures not asked for). Mount and ownership tests then never pass by skipping.

Usage: skipped_tests.py BUILD_DIR
"""
import os
import re
import sys

# Reasons that depend on more than root; every other skip by a root run is a fault.
BEYOND_ROOT = re.compile(
    r"not installed|missing|no folder for pictures|as (a separate|another) writable file system",
    re.IGNORECASE)

GTEST_SKIP_LINE = re.compile(r"^\S+:\d+: Skipped$")
QT_SKIP_LINE = re.compile(r"^SKIP\s+:\s+(\S+)\s*(.*)$")
TEST_HEADER = re.compile(r"^\d+/\d+ Test: (.+)$")


def skips_in(log_lines):
    """Yields (test, reason) for every skip in a ctest LastTest.log."""
    test = None
    lines = iter(log_lines)
    for line in lines:
        line = line.rstrip("\n")
        header = TEST_HEADER.match(line)
        if header:
            test = header.group(1)
            continue
        if GTEST_SKIP_LINE.match(line):
            reason = []
            for more in lines:
                more = more.rstrip("\n")
                if more.startswith("[  SKIPPED ]"):
                    break
                reason.append(more)
            yield test, " ".join(r for r in reason if r).strip() or "(no reason given)"
            continue
        qt_skip = QT_SKIP_LINE.match(line)
        if qt_skip:
            yield f"{test}: {qt_skip.group(1)}", qt_skip.group(2).strip() or "(no reason given)"


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    log = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    if not os.path.exists(log):
        print("skipped tests: no test log to read")
        return 0
    with open(log, encoding="utf-8", errors="replace") as f:
        skips = list(skips_in(f))
    as_root = os.geteuid() == 0
    faults = [(t, r) for t, r in skips if as_root and not BEYOND_ROOT.search(r)]
    print(f"skipped tests: {len(skips)}")
    for test, reason in skips:
        mark = "  FAULT " if (test, reason) in faults else "  "
        print(f"{mark}{test}: {reason}")
    if faults:
        print(f"{len(faults)} test(s) skipped though the suite runs as root and they need "
              "nothing more than root: the run fails", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
