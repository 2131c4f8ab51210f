#!/usr/bin/env bash
# Runs the threaded suites under ThreadSanitizer, each test several times, to catch races that
# show only now and then: the command pipe, the command queues and the robot controller, the
# engine threads, page-call replies, win32 messages and timers, the REST task pool, the crash
# handler. Only those suites' executables are built.
#   scripts/tsan.sh [repeats]     (default 3; builds into build-tsan; CI runs it once)
#   WARDMERE_TSAN_SUITES="..."    only these executables (CTest labels; station_tests: every
#                                 executable of the station's tests, tests/apps/Wardmere)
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
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$suppressions ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j "$(nproc)" --timeout 600 -L "$labels" --repeat until-fail:"$repeats"
