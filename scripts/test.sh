#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" -DTWINFOLD_WERROR=ON
cd "${BUILD_DIR:-$root/build}"
# The benchmark programs are not run here, only kept building.
cmake --build . -j2 --target twinfold-benchmarks
ctest --output-on-failure -j2 --timeout 600
