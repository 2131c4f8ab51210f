#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs, and starts the station; when a station
# of the same product root already runs, hands over to it (it comes to the front) and exits 0.
# Without a configured product root (no config/NetworkEnvironment.json under $WARDMERE_ROOT,
# else ~/.local/share/wardmere) the station runs against the local sample environment.
# Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) close the station as Ashcombe does
# (during a session it hangs up first), then the sample environment ends after it.
# Exit codes: the station's own (2 when it cannot start, why on standard error); 0 after a
# hand-over; 2 when run.sh itself cannot go on (why on standard error).
set -euo pipefail
cd "$(dirname "$0")"

fail() {
  echo "run.sh: $*" >&2
  exit 2
}
# A step without a message of its own still says which one failed.
trap 'fail "this step failed (line $LINENO): $BASH_COMMAND"' ERR

case "${1:-}" in
  -h | --help)
    echo "Usage: ./run.sh [-user NAME] [-officialname ROBOT | -endpointnumber N]"
    echo "                [-plurisence host|guest] [-useragentinfo TEXT]   (the station's options)"
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
# A folder run.sh needs, or the reason it cannot have it.
make_folder() {
  local why
  why=$(mkdir -p -- "$1" 2>&1) || fail "cannot create $2 $1: ${why##*: }"
}

scripts/deps.sh || fail "installing the missing Debian packages failed (see above)"
build_dir=${WARDMERE_BUILD_DIR:-build}
# Configured as ./test.sh configures its build (warnings are errors, no sanitizer), so the two
# share every object instead of rebuilding them all after each other.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${WARDMERE_BUILD_TYPE:-Quick}" \
  -DWARDMERE_WERROR="${WARDMERE_WERROR:-ON}" -DWARDMERE_SANITIZE="${WARDMERE_SANITIZE:-}" \
  >/dev/null || fail "configuring the build in $build_dir failed (see above)"

own_root=${WARDMERE_ROOT:-}
root=${WARDMERE_ROOT:-$HOME/.local/share/wardmere}
sample=0
if [ ! -f "$root/config/NetworkEnvironment.json" ]; then
  sample=1
  root=${WARDMERE_SAMPLE_ROOT:-$HOME/.local/share/wardmere-sample}
fi
targets=(Wardmere Fenlow Ashcombe Tarnwick)
[ "$sample" = 1 ] && targets+=(SampleEnvironment)
echo "Building ${targets[*]} in $build_dir ..."
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}" ||
  fail "building ${targets[*]} failed (see above)"
# The programs read the root from WARDMERE_ROOT; the default root needs none (the URI
# protocol's desktop entry then names none either).
if [ -n "$own_root" ] || [ "$sample" = 1 ]; then export WARDMERE_ROOT=$root; fi

# The companion programs live among the product's programs, where the URI protocol's desktop
# entry names them; the movie encoder there is Debian's.
make_folder "$root/programs" "the product's programs folder"
install -m 0755 "$build_dir/apps/Fenlow/Fenlow" "$build_dir/tools/Ashcombe/Ashcombe" \
  "$build_dir/apps/Tarnwick/Tarnwick" "$root/programs/" ||
  fail "cannot install the companion programs into $root/programs"
if [ ! -e "$root/programs/ffmpeg" ] && [ -x /usr/bin/ffmpeg ]; then
  ln -s /usr/bin/ffmpeg "$root/programs/ffmpeg"
fi
# Links of the product's URI protocol (wardmere://...) open the running station from the
# desktop: Tarnwick registers the installed Fenlow for the scheme with xdg-open.
# Tarnwick ends with 0 whatever happened (as the installer expects); its last line says.
registration=$("$root/programs/Tarnwick") || fail "registering the URI protocol failed (Tarnwick)"
case "$registration" in
  *"Registered custom protocol application."*) ;;
  *) echo "run.sh: links of the URI protocol will not reach the station: ${registration##*$'\n'}" >&2 ;;
esac

# The desktop shows the station's windows (window class "Wardmere") with the product's icon and
# name through a desktop entry of that class. It goes where the station's own desktop entries
# go: the user's applications folder, or <root>/applications when $WARDMERE_ROOT names a root
# of its own.
install -m 0644 resources/Wardmere.png "$root/programs/Wardmere.png"
quoted() { case "$1" in *[[:space:]]*) printf '"%s"' "$1" ;; *) printf '%s' "$1" ;; esac; }
launch=$(quoted "$PWD/run.sh")
entries="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
if [ -n "$own_root" ]; then
  entries="$root/applications"
  launch="env $(quoted "WARDMERE_ROOT=$own_root") $launch"
fi
make_folder "$entries" "the desktop entries' folder"
printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Wardmere" \
  "Comment=Operator station of the telepresence service" "Exec=$launch" "Terminal=true" \
  "Icon=$root/programs/Wardmere.png" "StartupWMClass=Wardmere" "Categories=Network;" \
  >"$entries/wardmere.desktop" || fail "cannot write $entries/wardmere.desktop"

log="$root/logs/Wardmere.log"
station=$build_dir/apps/Wardmere/Wardmere
start_mark=$( { wc -l <"$log"; } 2>/dev/null || echo 0)
# Whether the log has the text in a line written since this start (no pipe: a reader that stops
# at the first match must not fail the writer under pipefail).
logged() {
  awk -v from="$start_mark" -v text="$1" 'NR > from && index($0, text) { found = 1; exit }
    END { exit !found }' "$log" 2>/dev/null
}

# A second start hands over before anything else starts: the running station holds the
# station's single-instance lock, and the program started again brings it to the front and
# ends. The sample environment is never started twice (its registrar serves the first station).
# The probe never takes the lock itself (a station starting at that instant would find it taken
# and end as if another ran): it looks for the lock in the kernel's list of file locks, where a
# holder's lock names the file's inode (after the device, which some file systems, btrfs among
# them, number differently from stat) and the holder, whose open files then show the lock file.
instance_lock="$root/run/mutex-Quellin_Wardmere_Mutex.lock"
station_running() {
  [ -f "$instance_lock" ] && [ ! -L "$instance_lock" ] || return 1
  local inode target pid fd
  inode=$(stat -c '%i' -- "$instance_lock" 2>/dev/null) || return 1
  target=$(realpath -- "$instance_lock" 2>/dev/null) || return 1
  for pid in $(awk -v inode="$inode" '$2 == "FLOCK" && $6 ~ (":" inode "$") { print $5 }' \
    /proc/locks 2>/dev/null); do
    for fd in /proc/"$pid"/fd/*; do
      [ "$(readlink -- "$fd" 2>/dev/null)" = "$target" ] && return 0
    done
  done
  return 1
}
if station_running; then
  echo "A station already runs under $root: it comes to the front."
  trap - ERR
  set +e
  "$station" "$@"
  code=$?
  set -e
  if logged "SendMessageTimeout success"; then exit 0; fi
  fail "the running station did not answer (second start ended with $code; log: $log)"
fi

sample_pid=
finish() {
  if [ -n "$sample_pid" ]; then
    kill "$sample_pid" 2>/dev/null || true
    wait "$sample_pid" 2>/dev/null || true
  fi
}
trap finish EXIT
if [ "$sample" = 1 ]; then
  echo "No product root is configured: the station runs against the local SAMPLE environment"
  echo "(sample front end, loopback identity provider and fleet service, a sample SIP registrar"
  echo "with simulated robots) under $root. Set WARDMERE_ROOT to a configured product root to"
  echo "use a real one."
  ready=$(mktemp) || fail "cannot make a temporary file"
  # In a session of its own: a terminal's Ctrl+C or hang-up reaches the station and run.sh, never
  # the registrar that the station still needs to hang up; run.sh ends it after the station.
  setsid "$build_dir/tests/support/SampleEnvironment" "$root" >"$ready" &
  sample_pid=$!
  until grep -q . "$ready" 2>/dev/null; do
    if ! kill -0 "$sample_pid" 2>/dev/null; then
      rm -f "$ready"
      fail "the sample environment did not start (see above)"
    fi
    sleep 0.1
  done
  cat "$ready"
  rm -f "$ready"
  # The sample's switches, and the caller's own after them.
  WARDMERE_CHROMIUM_FLAGS="$(cat "$root/config/sample-chromium-flags")${WARDMERE_CHROMIUM_FLAGS:+ $WARDMERE_CHROMIUM_FLAGS}"
  WARDMERE_SIP_REGISTRAR=$(cat "$root/config/sample-sip-registrar")
  export WARDMERE_CHROMIUM_FLAGS WARDMERE_SIP_REGISTRAR
fi
headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  echo "No display: the station runs headless (nothing to see; Ashcombe ends it)."
fi

trap - ERR
# From here on run.sh handles each failure itself: a command that a terminal's signal ends (the
# sleep of a wait) must not end run.sh before the station has.
set +e
# A process that has ended, even one not yet reaped, is not running. Builtins only: a helper
# process would share the terminal's signals, and one that a hang-up ends would read as the
# station having ended.
running() {
  local stat state
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  state=${stat##*) }
  state=${state%% *}
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}
# Started in the background, the station ignores the terminal's Ctrl+C (and Chromium runs in a
# process group of its own); a closed terminal's SIGHUP may reach it as well as run.sh. Either
# way run.sh asks it to close with SIGTERM, which the station takes as its window's close, in
# every state (a station still starting stops its start); more signals change nothing. A station
# that has not ended 30 s later is ended, with the process groups of its children (Chromium's).
closing=0
interrupted=0
close_station() {
  interrupted=1
  [ "$closing" = 0 ] || return 0
  closing=1
  echo "run.sh: $1: closing the station." >&2
  kill -TERM "$station_pid" 2>/dev/null
}
end_station() {
  echo "run.sh: the station did not close; ending it." >&2
  local children child
  children=$(ps -o pid= --ppid "$station_pid" 2>/dev/null)
  kill -KILL "$station_pid" 2>/dev/null
  for child in $children; do kill -KILL -- "-$child" 2>/dev/null; done
}
"$station" "$@" &
station_pid=$!
# A terminal that has gone refuses what run.sh writes to it: a write fails instead of ending
# run.sh (set after the station started, which keeps the usual SIGPIPE for its children).
trap '' PIPE
trap 'close_station SIGINT' INT
trap 'close_station SIGTERM' TERM
trap 'close_station SIGHUP' HUP
# Up once its main window has loaded its first page (or it ended).
while running "$station_pid" && [ "$closing" = 0 ]; do
  if logged "Main browser's first page loaded"; then
    echo "The station is up (process $station_pid). Log: $log"
    close="WARDMERE_ROOT=$root $root/programs/Ashcombe"
    if [ "$headless" = 1 ]; then
      echo "End it with: $close"
    else
      echo "Close it with its window, or: $close"
    fi
    break
  fi
  sleep 0.2
done
# A signal ends a wait early: wait again until the station itself has ended, bounded once it was
# asked to close.
while :; do
  if [ "$closing" = 1 ]; then
    waited=0
    while running "$station_pid" && [ "$waited" -lt 300 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    running "$station_pid" && end_station
  fi
  interrupted=0
  wait "$station_pid"
  code=$?
  [ "$interrupted" = 1 ] || break
done
echo "The station ended (exit code $code)."
exit "$code"
