#!/usr/bin/env bash
# Builds and starts the teacher station from build/program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lexaria-ccache}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
ninja -C build
if [[ -x build/program/Voxlore ]]; then
  exec build/program/Voxlore "$@"
fi
echo "The teacher station program is not built yet; the build is in build/."
