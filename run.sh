#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
build_dir=${WARDMERE_BUILD_DIR:-build}
# The station looks for its movie encoder among the product's programs; here that is Debian's.
root=${WARDMERE_ROOT:-$HOME/.local/share/wardmere}
mkdir -p "$root/programs"
if [ ! -e "$root/programs/ffmpeg" ] && [ -x /usr/bin/ffmpeg ]; then
  ln -s /usr/bin/ffmpeg "$root/programs/ffmpeg"
fi
exec "$build_dir/apps/Wardmere/Wardmere" "$@"
