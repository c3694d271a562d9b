#!/usr/bin/env bash
# The README's commands: the run command builds only the two programs and their language files,
# the test command configures the same folder with the same options (so it compiles only what
# the run command left out), and without a display the run command says how to get one.
# cmake, ctest and the package query are stand-ins that record their calls.
# Usage: check_scripts.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/fake" "$work/build/bin"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$work/calls" > "$work/fake/$tool"
done
printf '#!/bin/sh\necho "install ok installed"\n' > "$work/fake/dpkg-query"
printf '#!/bin/sh\n' > "$work/fake/ccache"
printf '#!/bin/sh\necho "window started: $*"\n' > "$work/build/bin/velmor-twinfold"
printf '#!/bin/sh\necho "cli started: $*"\n' > "$work/build/bin/twinfold"
chmod +x "$work"/fake/* "$work"/build/bin/*

run() {  # run SCRIPT [ARGS]: the script with the stand-ins, its calls in $work/calls
  : > "$work/calls"
  env PATH="$work/fake:$PATH" BUILD_DIR="$work/build" bash "$source_dir/scripts/$@" \
    > "$work/out" 2>&1
}

if ! DISPLAY=:7 run run.sh --page 2; then
  fail "run.sh failed: $(cat "$work/out")"
fi
grep -q "window started: --page 2" "$work/out" || fail "run.sh did not start the window"
run_configure=$(grep -- "^cmake -S" "$work/calls" || true)
build_call=$(grep -- "^cmake --build" "$work/calls" || true)
expected_build="cmake --build $work/build -j2 --target velmor-twinfold --target twinfold --target language_files"
[ "$build_call" = "$expected_build" ] ||
  fail "run.sh must build only the programs and their language files, it ran: $build_call"
case "$run_configure" in
  *"-B $work/build "*-DTWINFOLD_WERROR=ON*-DCMAKE_CXX_COMPILER_LAUNCHER=ccache*) ;;
  *) fail "run.sh configures without errors for warnings or without ccache: $run_configure" ;;
esac

run test.sh || fail "test.sh failed: $(cat "$work/out")"
test_configure=$(grep -- "^cmake -S" "$work/calls" || true)
[ "$test_configure" = "$run_configure" ] ||
  fail "test.sh configures differently from run.sh: $test_configure"
grep -q "^ctest " "$work/calls" || fail "test.sh ran no tests"

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
if run run.sh; then fail "run.sh without a display succeeded"; fi
grep -q "xvfb-run -a bash scripts/run.sh" "$work/out" || fail "run.sh did not say how to get a display"
if grep -q -- "^cmake --build" "$work/calls"; then fail "run.sh built with no display to start on"; fi
DISPLAY= run run.sh --cli --version || fail "run.sh --cli needs no display: $(cat "$work/out")"

if grep -q xvfb-run "$source_dir/README.md"; then
  grep -qw xvfb "$source_dir/scripts/deps.sh" || fail "the README offers xvfb-run but deps.sh does not install xvfb"
fi

# The skip summary reads Qt Test's skips as well as GoogleTest's; as root only a reason beyond
# root excuses a skip.
mkdir -p "$work/log/Testing/Temporary"
cat > "$work/log/Testing/Temporary/LastTest.log" <<'LOG'
1/2 Test: Drive.MirrorSurvives
/src/tests/engine/x_test.cpp:9: Skipped
rsync is not installed
[  SKIPPED ] Drive.MirrorSurvives (0 ms)
2/2 Test: test_ui_walk
SKIP   : WalkTest::walk() no loop device to mount the test stick on
LOG
summary_status=0
python3 "$source_dir/scripts/skipped_tests.py" "$work/log" > "$work/out" 2>&1 || summary_status=$?
grep -q "Drive.MirrorSurvives: rsync is not installed" "$work/out" || fail "no GoogleTest skip listed"
grep -q "WalkTest::walk(): no loop device" "$work/out" || fail "no Qt Test skip listed"
if [ "$(id -u)" -eq 0 ]; then
  [ "$summary_status" -eq 1 ] || fail "a root run excused a skip of a test that needs only root"
  grep -q "FAULT test_ui_walk" "$work/out" || fail "the root-only skip is not marked"
  ! grep -q "FAULT Drive" "$work/out" || fail "a skip for a missing tool was marked a fault"
else
  [ "$summary_status" -eq 0 ] || fail "an ordinary user's skips failed the run"
fi

[ "$failures" -eq 0 ] || exit 1
echo "scripts: all checks passed"
