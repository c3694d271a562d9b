#!/usr/bin/env bash
# Installs what is missing, builds everything (in the folder and with the options the run
# command uses), and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
# The benchmark programs are not run here, only kept building.
bash "$root/scripts/build.sh" all twinfold-benchmarks
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j2 --timeout 600
