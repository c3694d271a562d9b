#!/usr/bin/env bash
# Installs what is missing, builds everything (in the folder and with the options the run
# command uses), and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
# The benchmark programs are not run here, only kept building.
bash "$root/scripts/build.sh" all twinfold-benchmarks
cd "${BUILD_DIR:-$root/build}"
status=0
ctest --output-on-failure -j2 --timeout 600 || status=$?
# What was skipped and why; run as root, a skip of a test that needs only root fails the run.
python3 "$root/scripts/skipped_tests.py" . || [ "$status" -ne 0 ] || status=1
exit "$status"
