#!/usr/bin/env bash
# Configures and builds into ./build (or $WARDMERE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${WARDMERE_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${WARDMERE_BUILD_TYPE:-Quick} "$@"
fi
cmake --build "$build_dir" -j "$(nproc)"
