#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/check-layers.sh
scripts/check-format.sh
scripts/build.sh
build_dir=${WARDMERE_BUILD_DIR:-build}
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" --timeout 300
