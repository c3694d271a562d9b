#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window program velmor-twinfold with the given
# arguments. With --cli first, starts the command-line program twinfold instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh" >&2
bash "$root/scripts/build.sh" >&2
build=${BUILD_DIR:-$root/build}
if [ "${1:-}" = "--cli" ]; then
  shift
  exec "$build/bin/twinfold" "$@"
fi
exec "$build/bin/velmor-twinfold" "$@"
