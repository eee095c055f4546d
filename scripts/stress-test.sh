#!/usr/bin/env bash
# Runs the test suite (the ASan+UBSan build of scripts/test.sh) several times
# in a row while stress-ng keeps every core busy beside it: a test that waits
# on a sleep or a tight timer fails here. Stops at the first failing run.
# Usage: scripts/stress-test.sh [runs=3] [extra ctest arguments, e.g. -R cast_]
# LX_JOBS sets the test parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-3}
shift || true
JOBS=${LX_JOBS:-$(nproc)}
BUILD=${LX_STRESS_BUILD:-build-asan}

if [[ ! -f $BUILD/CTestTestfile.cmake ]]; then
  echo "No test build in $BUILD: run scripts/test.sh first (or set LX_STRESS_BUILD)." >&2
  exit 1
fi
command -v stress-ng > /dev/null || bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
[[ -f tests/lsan.supp ]] && export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
STRESS=$!
trap 'kill "$STRESS" 2> /dev/null; wait "$STRESS" 2> /dev/null || true' EXIT

for ((run = 1; run <= RUNS; ++run)); do
  echo "=== Run $run of $RUNS under stress-ng --cpu $(nproc)"
  start=$(date +%s)
  scripts/netns-run.sh ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 900 -LE fuzz "$@"
  echo "=== Run $run passed in $(( $(date +%s) - start )) s"
done
echo "=== All $RUNS runs passed under load"
