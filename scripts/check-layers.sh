#!/usr/bin/env bash
# Fails on an #include that runs upward or sideways against scripts/layers.txt, and on test or
# benchmark folders that mirror no source folder. Usage: scripts/check-layers.sh [tree]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec python3 "$here/check-layers.py" "${1:-$here/..}"
