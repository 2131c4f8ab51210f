#!/usr/bin/env bash
# Installs what is missing, checks the layers, the sizes and the formatting, builds with warnings
# as errors, and runs every test through CTest. Arguments go to CMake's configure step (CI passes
# -DWARDMERE_BUILD_BENCHMARKS=OFF: it compiles the benchmarks in its optimised build).
#   WARDMERE_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan)
#   WARDMERE_SANITIZE=thread    ThreadSanitizer build (build-tsan); scripts/tsan.sh repeats the
#                               threaded suites under it
#   WARDMERE_WERROR=OFF         warnings do not fail the build (while finishing a merge)
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/check-layers.sh
scripts/check-sizes.sh
scripts/check-format.sh
sanitize=${WARDMERE_SANITIZE:-}
case "$sanitize" in
  "") default_dir=build ;;
  address) default_dir=build-asan ;;
  thread) default_dir=build-tsan ;;
  *) echo "WARDMERE_SANITIZE: address or thread, not '$sanitize'" >&2; exit 2 ;;
esac
export WARDMERE_BUILD_DIR=${WARDMERE_BUILD_DIR:-$default_dir}
scripts/build.sh -DWARDMERE_WERROR="${WARDMERE_WERROR:-ON}" -DWARDMERE_SANITIZE="$sanitize" "$@"
cd "$WARDMERE_BUILD_DIR"
# The tests that start Chromium share the resource lock "chromium" (wm_test CHROMIUM_SUITES), so
# no two of them run at once. A test that fails is still run once more, and fails the suite only
# when it fails again: tests with bounds on other processes (Chromium, the station's timers) can
# miss them under a sanitizer on a saturated two-core machine. The first failure stays in the
# output.
ctest --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:2
