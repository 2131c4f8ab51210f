#!/usr/bin/env bash
# Runs the threaded suites under ThreadSanitizer, each test several times, to catch races that
# show only now and then: the command pipe, the command queues and the robot controller, the
# engine threads, page-call replies, win32 messages and timers, the REST task pool.
#   scripts/tsan.sh [repeats]     (default 3; builds into build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-3}
export WARDMERE_BUILD_DIR=${WARDMERE_BUILD_DIR:-build-tsan}
scripts/deps.sh
scripts/build.sh -DWARDMERE_SANITIZE=thread -DWARDMERE_WERROR=OFF
cd "$WARDMERE_BUILD_DIR"
# Tests that start the station use the built-in engine, as in ./test.sh.
export WARDMERE_ENGINE=builtin
# Executables (CTest labels) whose code runs on several threads.
suites='^(win32_tests|cef_tests|lorrimer_tests|kestwin_tests|restapi_tests|anvelle_tests|wardmere_tests|gallwent_tests|hobrin_tests)$'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j "$(nproc)" --timeout 600 -L "$suites" --repeat until-fail:"$repeats"
