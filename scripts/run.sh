#!/usr/bin/env bash
# Builds and starts the teacher station from build/program. Builds only what
# the program folder holds (program, plug-ins, stand-ins, registration tool),
# not the tests or benchmarks; a tree configured before is not configured
# again (delete build/ to start afresh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lexaria-ccache}
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLX_BUILD_TESTS=OFF -DLX_BUILD_BENCH=OFF \
    > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
fi
ninja -C build lx_program

# Register every plug-in of the program folder that has classes to register
# (the outside-library stand-ins have none).
if [[ -x build/program/lxregsvr ]]; then
  for plugin in build/program/*.so; do
    [[ -e "$plugin" ]] || continue
    if nm -D --defined-only "$plugin" 2>/dev/null | grep -qw DllRegisterServer; then
      build/program/lxregsvr -s "$plugin"
    fi
  done
fi

if [[ -x build/program/Voxlore ]]; then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: the station runs without a visible window (set DISPLAY to see it; Ctrl+C ends it)."
    export QT_QPA_PLATFORM=offscreen
  fi
  exec build/program/Voxlore "$@"
fi
echo "The teacher station program is not built yet; the build is in build/."
