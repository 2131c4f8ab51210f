#!/usr/bin/env bash
# run.sh as a person uses it, against a built tree (the build folder is the first argument):
# with the sample environment under a home of its own, a terminal's Ctrl+C (SIGINT to the whole
# process group) and a SIGTERM to run.sh close the station and the sample environment, leave no
# process of the product behind and end run.sh with the station's code; a second run.sh hands
# over to the running station; a single-instance lock that cannot be used ends run.sh with 2 and
# the station's reason on standard error.
set -euo pipefail
build=$(cd "${1:?usage: run-sh-test.sh <build folder>}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)

# run.sh configures the build as it was configured, so it builds nothing again.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
export WARDMERE_BUILD_DIR=$build
export WARDMERE_BUILD_TYPE=$(cached CMAKE_BUILD_TYPE)
export WARDMERE_WERROR=$(cached WARDMERE_WERROR)
export WARDMERE_SANITIZE=$(cached WARDMERE_SANITIZE)

# A short folder: the product's sockets live under the sample root.
work=$(mktemp -d /tmp/wm-run-XXXXXX)
root=$work/s
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export WARDMERE_SAMPLE_ROOT=$root
unset WARDMERE_ROOT DISPLAY WAYLAND_DISPLAY
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Processes started for this root (run.sh exports WARDMERE_ROOT to everything it starts).
product_processes() {
  grep -l -a -F -x -z "WARDMERE_ROOT=$root" /proc/[0-9]*/environ 2>/dev/null |
    sed 's|/proc/\([0-9]*\)/environ|\1|' | grep -v -x "$$" || true
}
cleanup() {
  for pid in $(product_processes); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts run.sh in a session of its own, as a terminal would (SIGINT not ignored); its process
# group id is its pid.
start_run() {
  : >"$work/out"
  : >"$work/err"
  setsid env --default-signal=INT,TERM,HUP "$repo/run.sh" "$@" >"$work/out" 2>"$work/err" &
  run_pid=$!
}
# Waits (bounded) until run.sh has printed the text, or has ended.
wait_for_output() {
  for _ in $(seq 1 600); do
    grep -q -F "$1" "$work/out" && return 0
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# Sets `code` to run.sh's exit code once it has ended (bounded: killed after two minutes).
wait_for_run() {
  for _ in $(seq 1 600); do
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL "$run_pid" 2>/dev/null || true
  code=0
  wait "$run_pid" || code=$?
}

for signal in "INT group" "TERM run.sh"; do
  read -r name target <<<"$signal"
  # The station's options pass through, an abbreviation, an unknown option and a word among them.
  start_run -user clinician -off ROBOT-WARD-3 --unknown=1 stray
  wait_for_output "The station is up" || fail "SIG$name: the station did not come up: $(cat "$work/err")"
  if [ "$name" = INT ]; then
    # A second start meanwhile hands over to it.
    second=$(timeout 120 setsid "$repo/run.sh" 2>&1) || fail "a second run.sh ended with $?: $second"
    case "$second" in *"A station already runs under $root"*) ;;
      *) fail "a second run.sh did not hand over: $second" ;; esac
  fi
  if [ "$target" = group ]; then kill "-$name" -- "-$run_pid"; else kill "-$name" "$run_pid"; fi
  wait_for_run
  echo "SIG$name to $target: run.sh ended with $code; $(tail -n 1 "$work/out")"
  [ "$code" = 0 ] || fail "SIG$name: run.sh ended with $code, not the station's 0"
  grep -q -F "The station ended (exit code 0)." "$work/out" || fail "SIG$name: no exit code printed"
  left=$(product_processes)
  [ -z "$left" ] || fail "SIG$name: processes left: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
done

# Single-instance locks that cannot be used: run.sh ends with the station's 2 and its reason.
lock=$root/run/mutex-Quellin_Wardmere_Mutex.lock
cases=("folder" "dangling link" "link to another file" "unreadable" "run/ a plain file")
[ "$(id -u)" = 0 ] && cases+=("another user's file")
for case in "${cases[@]}"; do
  rm -rf "$root/run" "$work/other"
  mkdir -p -m 0700 "$root/run"
  case $case in
    folder) mkdir "$lock" ;;
    "dangling link") ln -s "$work/nowhere" "$lock" ;;
    "link to another file") touch "$work/other" && ln -s "$work/other" "$lock" ;;
    unreadable) touch "$lock" && chmod 0000 "$lock" ;;
    "run/ a plain file") rm -rf "$root/run" && echo x >"$root/run" ;;
    "another user's file") touch "$lock" && chown 65534:65534 "$lock" ;;
  esac
  start_run
  wait_for_run
  echo "lock $case: run.sh ended with $code; $(grep -m 1 'cannot start' "$work/err" || true)"
  [ "$code" = 2 ] || fail "lock $case: run.sh ended with $code, not 2"
  grep -q "Wardmere cannot start: its single-instance lock cannot be used: " "$work/err" ||
    fail "lock $case: no reason on standard error: $(cat "$work/err")"
  left=$(product_processes)
  [ -z "$left" ] || fail "lock $case: processes left"
done
rm -rf "$root/run"

[ "$failures" = 0 ] || exit 1
echo "run.sh: every check held"
