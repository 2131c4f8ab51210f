#!/usr/bin/env bash
# Runs the threaded suites under ThreadSanitizer, each test several times, to catch races that
# show only now and then: the command pipe, the command queues and the robot controller, the
# engine threads, page-call replies, win32 messages and timers, the REST task pool, the crash
# handler. Only those suites' executables are built.
#   scripts/tsan.sh [repeats]     (default 3; builds into build-tsan; CI runs it once)
#   WARDMERE_TSAN_SUITES="..."    only these executables (CTest labels; station_tests: every
#                                 executable of the station's tests, tests/apps/Wardmere)
# It ends by printing how many tests ran, and how many of them were the station's.
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
build_dir=${WARDMERE_BUILD_DIR:-build-tsan}
scripts/deps.sh
# Executables (CTest labels) whose code runs on several threads.
suites=${WARDMERE_TSAN_SUITES:-"win32_tests cef_tests lorrimer_tests kestwin_tests restapi_tests
  anvelle_tests station_tests gallwent_tests hobrin_tests islecote_tests"}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${WARDMERE_BUILD_TYPE:-Quick} \
  -DWARDMERE_SANITIZE=thread -DWARDMERE_WERROR=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(nproc)" --target $suites
suppressions="$PWD/scripts/tsan.supp"
cd "$build_dir"
labels="^($(echo $suites | tr ' ' '|'))\$"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$suppressions ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j "$(nproc)" --timeout 600 -L "$labels" --repeat until-fail:"$repeats" \
  | tee "$log"
# The count, and the station's share of it: a suite that lists no tests (a label lost in a
# CMake change) would otherwise leave the stage green while it checks nothing.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
station=0
if [[ " $suites " == *" station_tests "* ]]; then
  station=$(ctest -N -L '^station_tests$' | sed -n 's/^Total Tests: //p')
  if [ "${station:-0}" -eq 0 ]; then
    echo "tsan: the station's suites (label station_tests) hold no tests" >&2
    exit 1
  fi
fi
echo "tsan: ${total:-0} tests ran under ThreadSanitizer, ${station} of them from the station's" \
  "suites (repeats: ${repeats})"
