#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs, and starts the station.
# Without a configured product root (no config/NetworkEnvironment.json under $WARDMERE_ROOT,
# else ~/.local/share/wardmere) the station runs against the local sample environment.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
build_dir=${WARDMERE_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${WARDMERE_BUILD_TYPE:-Quick} >/dev/null
fi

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
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"
export WARDMERE_ROOT=$root

# The companion programs live among the product's programs, where the URI protocol's desktop
# entry names them; the movie encoder there is Debian's.
mkdir -p "$root/programs"
install -m 0755 "$build_dir/apps/Fenlow/Fenlow" "$build_dir/tools/Ashcombe/Ashcombe" \
  "$build_dir/apps/Tarnwick/Tarnwick" "$root/programs/"
if [ ! -e "$root/programs/ffmpeg" ] && [ -x /usr/bin/ffmpeg ]; then
  ln -s /usr/bin/ffmpeg "$root/programs/ffmpeg"
fi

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
mkdir -p "$entries"
printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Wardmere" \
  "Comment=Operator station of the telepresence service" "Exec=$launch" "Terminal=true" \
  "Icon=$root/programs/Wardmere.png" "StartupWMClass=Wardmere" "Categories=Network;" \
  >"$entries/wardmere.desktop"

sample_pid=
finish() {
  if [ -n "$sample_pid" ]; then kill "$sample_pid" 2>/dev/null || true; fi
}
trap finish EXIT
if [ "$sample" = 1 ]; then
  echo "No product root is configured: the station runs against the local SAMPLE environment"
  echo "(sample front end, loopback identity provider and fleet service, a sample SIP registrar"
  echo "with simulated robots) under $root. Set WARDMERE_ROOT to a configured product root to"
  echo "use a real one."
  ready=$(mktemp)
  "$build_dir/tests/support/SampleEnvironment" "$root" >"$ready" &
  sample_pid=$!
  until grep -q . "$ready" 2>/dev/null; do
    kill -0 "$sample_pid" 2>/dev/null || { echo "The sample environment did not start."; exit 1; }
    sleep 0.1
  done
  cat "$ready"
  rm -f "$ready"
  WARDMERE_CHROMIUM_FLAGS=$(cat "$root/config/sample-chromium-flags")
  WARDMERE_SIP_REGISTRAR=$(cat "$root/config/sample-sip-registrar")
  export WARDMERE_CHROMIUM_FLAGS WARDMERE_SIP_REGISTRAR
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the station runs headless (nothing to see; Ashcombe ends it)."
fi

log="$root/logs/Wardmere.log"
start_mark=$( { wc -l <"$log"; } 2>/dev/null || echo 0)
"$build_dir/apps/Wardmere/Wardmere" "$@" &
station=$!
# Up once its start-up has run to its end (or it ended).
while kill -0 "$station" 2>/dev/null; do
  if tail -n +"$((start_mark + 1))" "$log" 2>/dev/null | grep -q "Return. result=1"; then
    echo "The station is up (process $station). Log: $log"
    echo "Close it with its window, or: WARDMERE_ROOT=$root $root/programs/Ashcombe"
    break
  fi
  sleep 0.2
done
set +e
wait "$station"
code=$?
echo "The station ended (exit code $code)."
exit "$code"
