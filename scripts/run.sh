#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" >&2
bash "$root/scripts/build.sh" >&2
exec "${BUILD_DIR:-$root/build}/src/twinfold" "$@"
