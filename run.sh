#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
build_dir=${WARDMERE_BUILD_DIR:-build}
exec "$build_dir/apps/Wardmere/Wardmere" "$@"
