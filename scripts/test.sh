#!/usr/bin/env bash
# The test command: installs what is missing, builds and runs the whole
# suite with AddressSanitizer + UndefinedBehaviorSanitizer, the threaded
# tests again with ThreadSanitizer, and the fuzz targets for a bounded time;
# every test runs inside a private network namespace.
# LX_JOBS sets the build and test parallelism; LX_SKIP_SANITIZERS=1 stops
# after the first run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${LX_JOBS:-$(nproc)}

bash scripts/install-deps.sh

step() { echo; echo "=== $*"; }

configure() {  # configure <dir> [cmake args...]
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lexaria-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Trees checked out in other folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1${LX_TSAN_SUPP:+ suppressions=$LX_TSAN_SUPP}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [[ -f "$ROOT/tests/tsan.supp" ]]; then
  export TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$ROOT/tests/tsan.supp"
fi
if [[ -f "$ROOT/tests/lsan.supp" ]]; then
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
fi

# The whole suite runs in the AddressSanitizer + UndefinedBehaviorSanitizer
# build: every test, the program, the plug-ins and the benchmarks are built
# there (the plain optimised build is the one scripts/run.sh makes).
step "Build with AddressSanitizer + UndefinedBehaviorSanitizer"
mkdir -p build-asan
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DLX_SANITIZE=address
ninja -C build-asan -j "$JOBS"

step "Tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
scripts/netns-run.sh ctest --test-dir build-asan --output-on-failure -j "$JOBS" --timeout 900

if [[ "${LX_SKIP_SANITIZERS:-0}" != "1" ]]; then
  step "Build and tests with ThreadSanitizer"
  mkdir -p build-tsan
  configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DLX_SANITIZE=thread -DLX_BUILD_BENCH=OFF
  ninja -C build-tsan -j "$JOBS" lx_sanitize_tests
  scripts/netns-run.sh ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -L tsan --timeout 900

  if ls fuzz/*/CMakeLists.txt > /dev/null 2>&1; then
  # Every library instrumented for coverage, optimised; each target 20 s
  # (LX_FUZZ_SECONDS), seeds and dictionary from its folder under fuzz/.
  step "Fuzz targets (bounded time)"
  mkdir -p build-fuzz
  configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLX_BUILD_FUZZ=ON -DLX_BUILD_TESTS=ON -DLX_BUILD_BENCH=OFF -DLX_SANITIZE=address
  ninja -C build-fuzz -j "$JOBS" lx_fuzz_targets
  scripts/netns-run.sh ctest --test-dir build-fuzz --output-on-failure -j "$JOBS" -L fuzz --timeout 900
  fi
fi
