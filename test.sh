#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
build_dir=${WARDMERE_BUILD_DIR:-build}
cd "$build_dir"
# Tests that start the station use the built-in engine; the Chromium suite drives Chromium itself.
export WARDMERE_ENGINE=builtin
ctest --output-on-failure -j "$(nproc)" --timeout 300
