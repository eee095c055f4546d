#!/usr/bin/env bash
# Runs every fuzz target (or those matching a pattern) longer than the test
# command does, growing the corpus in the build tree, and reports each
# target's coverage in edges at its start and at its end.
# Usage: scripts/fuzz-long.sh [seconds per target=600] [target regex=.]
# New interesting inputs stay in build-fuzz/fuzz/<dir>/<target>-corpus; copy
# the few that matter into fuzz/<dir>/corpus (libFuzzer -merge=1 keeps the
# smallest set).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-600}
PATTERN=${2:-.}
JOBS=${LX_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lexaria-ccache}

if [[ ! -f build-fuzz/build.ninja ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLX_BUILD_FUZZ=ON -DLX_BUILD_TESTS=ON -DLX_BUILD_BENCH=OFF -DLX_SANITIZE=address > build-fuzz.configure.log 2>&1 \
    || { cat build-fuzz.configure.log; exit 1; }
fi
ninja -C build-fuzz -j "$JOBS" lx_fuzz_targets

status=0
for dir in fuzz/*/; do
  for dict in "$dir"*.dict; do
    [[ -e $dict ]] || continue
    target=$(basename "$dict" .dict)
    [[ $target =~ $PATTERN ]] || continue
    binary=build-fuzz/bin/$target
    corpus=build-fuzz/$dir$target-corpus
    mkdir -p "$corpus"
    log=build-fuzz/$target.long.log
    echo "=== $target for $SECONDS_EACH s"
    if ! "$binary" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=1 \
         -dict="$dict" "$corpus" "$dir"corpus > "$log" 2>&1; then
      status=1
      tail -40 "$log"
    fi
    first=$(grep -m1 -o 'INITED cov: [0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    last=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
    echo "    edges: $first at start, $last at end; log $log"
  done
done
exit $status
