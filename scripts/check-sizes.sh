#!/usr/bin/env bash
# Fails on a source file over 600 lines or a function over 120 lines that scripts/sizes.txt does
# not list with a reason, and on a stale line of that list. Usage: scripts/check-sizes.sh [tree]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec python3 "$here/check-sizes.py" "${1:-$here/..}"
