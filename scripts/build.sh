#!/usr/bin/env bash
# Configures and builds into ./build (or $WARDMERE_BUILD_DIR). Arguments go to CMake's
# configure step (for example -DWARDMERE_WERROR=ON).
#   WARDMERE_BUILD_TYPE=Release   optimised build (default Quick)
#   WARDMERE_TARGETS="a b"        only these targets (and what they need), not everything
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${WARDMERE_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${WARDMERE_BUILD_TYPE:-Quick} "$@" >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(nproc)" ${WARDMERE_TARGETS:+--target $WARDMERE_TARGETS}
