#!/usr/bin/env bash
# Installs what is missing, builds the two programs and their language files (not the tests),
# and starts the window program velmor-twinfold with the given arguments. With --cli first,
# starts the command-line program twinfold instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cli=false
if [ "${1:-}" = "--cli" ]; then
  cli=true
  shift
fi
bash "$root/scripts/deps.sh" >&2
if ! $cli && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'TEXT'
run.sh: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it from a desktop session, or on a virtual display (scripts/deps.sh installs xvfb):
    xvfb-run -a bash scripts/run.sh
The command-line program needs none: bash scripts/run.sh --cli --help
TEXT
  exit 1
fi
bash "$root/scripts/build.sh" velmor-twinfold twinfold language_files >&2
if $cli; then
  exec "$build/bin/twinfold" "$@"
fi
exec "$build/bin/velmor-twinfold" "$@"
