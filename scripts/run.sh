#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvora.
#   scripts/run.sh                        start on this machine's display, with the local cloud
#   scripts/run.sh --isolated             start inside a network namespace of its own (only
#                                         loopback; the engine runs on loopback and polls
#                                         scripts/fake-node.py's default address 127.0.0.2;
#                                         MIDI comes from scripts/send-midi.py)
#   scripts/run.sh --cloud-settings FILE  use the cloud endpoints of FILE (an INI file with a
#                                         [cloud] group) instead; no local cloud is started
#
# Without a display (no reachable $DISPLAY, no $WAYLAND_DISPLAY) the application runs on an Xvfb
# server of its own, started before the build; its display and authority file are printed so
# that one can look at the window or drive it (DISPLAY=... XAUTHORITY=... xwd -root ...).
# JOBS sets the number of compile jobs (default: one per core, at most one per GiB free).
#
# By default the local cloud (tools/local-cloud) runs beside the application on 127.0.0.1,
# keeping its accounts in $KELVORA_CLOUD_DATA (default ~/.local/share/kelvora/local-cloud), and
# its addresses are written into the run's preference file ($KELVORA_PREFERENCES, default
# ~/.config/Kelvora/Kelvora/preferences.ini) under [cloud] before Kelvora starts.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

usage() {
  cat <<'USAGE'
usage: scripts/run.sh [--isolated] [--cloud-settings FILE] [--help]

Installs what is missing (Debian packages, the local cloud's npm packages), builds into
$BUILD_DIR (default build/ in the checkout) and starts Kelvora with the local cloud.

  --isolated             run inside a network namespace of its own: only loopback, the engine
                         polls scripts/fake-node.py's default address 127.0.0.2, MIDI comes
                         from scripts/send-midi.py
  --cloud-settings FILE  use the cloud endpoints of FILE (an INI file with a [cloud] group);
                         no local cloud is started
  --help                 print this and exit

Environment: BUILD_DIR (build folder), JOBS (compile jobs), KELVORA_PREFERENCES (preference
file), KELVORA_CLOUD_DATA (the local cloud's accounts). Without a display the window opens on
an Xvfb server of its own, whose display is printed.
USAGE
}

ISOLATED=0
CLOUD_SETTINGS=""
ARGS=()
while (($#)); do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --isolated) ISOLATED=1 ;;
    --cloud-settings)
      [ $# -ge 2 ] || { echo "--cloud-settings needs a file" >&2; exit 2; }
      CLOUD_SETTINGS="$(realpath "$2")"
      [ -f "$CLOUD_SETTINGS" ] || { echo "$2: no such file" >&2; exit 2; }
      shift
      ;;
    --cloud-settings=*)
      CLOUD_SETTINGS="$(realpath "${1#*=}")"
      [ -f "$CLOUD_SETTINGS" ] || { echo "${1#*=}: no such file" >&2; exit 2; }
      ;;
    *) ARGS+=("$1") ;;
  esac
  shift
done

bash scripts/deps.sh

# A local display is a socket under /tmp/.X11-unix; a display on another host is taken as it is.
display_reachable() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  case "${QT_QPA_PLATFORM:-}" in offscreen*|minimal*|vnc*|eglfs*|linuxfb*) return 0 ;; esac
  [ -n "${DISPLAY:-}" ] || return 1
  local d="${DISPLAY%%.*}"
  case "$d" in
    :[0-9]*|unix:[0-9]*) [ -S "/tmp/.X11-unix/X${d#*:}" ] ;;
    *) return 0 ;;
  esac
}

# Starts Xvfb on the first free display from :99 with an authority file of its own, and
# exports DISPLAY and XAUTHORITY for it. It is found before the build, not after it: Qt would
# abort at start-up without a display.
XVFB_PID=""
XVFB_AUTH=""
start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1 || {
    echo "run.sh: there is no display and Xvfb or xauth is missing (apt-get install xvfb xauth)" >&2
    exit 1
  }
  XVFB_AUTH="$(mktemp /tmp/kelvora-xauth.XXXXXX)"
  local n
  for n in $(seq 99 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    xauth -q -f "$XVFB_AUTH" add ":$n" . "$(mcookie)"
    Xvfb ":$n" -screen 0 1920x1080x24 -auth "$XVFB_AUTH" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n" XAUTHORITY="$XVFB_AUTH"
      export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
      return 0
    fi
    kill -TERM "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    xauth -q -f "$XVFB_AUTH" remove ":$n" 2>/dev/null || true
  done
  echo "run.sh: there is no display and Xvfb did not start on any of :99 to :199" >&2
  exit 1
}
stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_AUTH" ]; then rm -f "$XVFB_AUTH"; fi
}

if ! display_reachable; then
  if [ -n "${DISPLAY:-}" ]; then echo "run.sh: the display $DISPLAY cannot be reached" >&2; fi
  trap stop_xvfb EXIT
  start_xvfb
  echo "no display: Kelvora runs on Xvfb at DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY"
fi

# One compile job per core, but no more than one per GiB of free memory (as scripts/test.sh).
if [ -z "${JOBS:-}" ]; then
  JOBS=$(nproc)
  mem_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || echo 0)
  if [ "${mem_gib:-0}" -ge 1 ] && [ "$mem_gib" -lt "$JOBS" ]; then JOBS=$mem_gib; fi
fi
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --target kelvora app -j "$JOBS"
if [ -z "$CLOUD_SETTINGS" ]; then bash scripts/local_cloud.sh install; fi

export KELVORA_PREFERENCES="${KELVORA_PREFERENCES:-${XDG_CONFIG_HOME:-$HOME/.config}/Kelvora/Kelvora/preferences.ini}"
export KELVORA_CLOUD_DATA="${KELVORA_CLOUD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/kelvora/local-cloud}"
export KELVORA_ROOT="$ROOT" KELVORA_CLOUD_SETTINGS="$CLOUD_SETTINGS"
# Isolated, the namespace has only loopback: the engine may take it as its network, and polls
# the stand-in node of scripts/fake-node.py (127.0.0.2 unless the preferences name another).
if [ "$ISOLATED" -eq 1 ]; then KELVORA_ENGINE_LOOPBACK=on; else KELVORA_ENGINE_LOOPBACK=off; fi
export KELVORA_ENGINE_LOOPBACK
# Isolated, a MIDI device "Loopback MIDI" takes its input from scripts/send-midi.py (datagrams
# on 127.0.0.1 inside the namespace), since the namespace reaches no sequencer.
if [ "$ISOLATED" -eq 1 ]; then export KELVORA_LOOPBACK_MIDI_PORT="${KELVORA_LOOPBACK_MIDI_PORT:-21928}"; fi
OUT_DIR="$(cd "$BUILD_DIR/out" && pwd)"
export KELVORA_OUT_DIR="$OUT_DIR"

# What runs where the application runs (inside the namespace when isolated): the local cloud,
# the settings, then Kelvora; the cloud stops when Kelvora ends.
LAUNCH='
set -euo pipefail
if [ -n "$KELVORA_CLOUD_SETTINGS" ]; then
  node "$KELVORA_ROOT/tools/local-cloud/write-settings.js" --ini "$KELVORA_PREFERENCES" --from "$KELVORA_CLOUD_SETTINGS" \
    --engine-loopback "$KELVORA_ENGINE_LOOPBACK"
else
  mkdir -p "$KELVORA_CLOUD_DATA"
  portfile="$(mktemp -u /tmp/kelvora-cloud-port.XXXXXX)"
  # The same port as last time when it is free: the saved session belongs to the addresses
  # it was made with, so a restart stays signed in.
  start_cloud() {
    node "$KELVORA_ROOT/tools/local-cloud/server.js" --port "$1" --port-file "$portfile" \
      --data "$KELVORA_CLOUD_DATA" --quiet &
    cloud_pid=$!
    for _ in $(seq 1 150); do
      [ -s "$portfile" ] && return 0
      kill -0 "$cloud_pid" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  last_port="$(cat "$KELVORA_CLOUD_DATA/port" 2>/dev/null || echo 0)"
  case "$last_port" in ""|*[!0-9]*) last_port=0 ;; esac
  if ! start_cloud "$last_port"; then
    kill -TERM "$cloud_pid" 2>/dev/null || true
    start_cloud 0 || { echo "the local cloud did not start" >&2; exit 1; }
  fi
  trap "kill -TERM $cloud_pid 2>/dev/null || true; wait $cloud_pid 2>/dev/null || true; rm -f $portfile" EXIT
  base="$(node -e "process.stdout.write(JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\")).baseUrl)" "$portfile")"
  echo "local cloud on $base (accounts kept in $KELVORA_CLOUD_DATA)"
  node -e "process.stdout.write(String(new URL(process.argv[1]).port))" "$base" > "$KELVORA_CLOUD_DATA/port"
  node "$KELVORA_ROOT/tools/local-cloud/write-settings.js" --ini "$KELVORA_PREFERENCES" --base-url "$base" \
    --engine-loopback "$KELVORA_ENGINE_LOOPBACK"
fi
cd "$KELVORA_OUT_DIR"
# A TERM, INT or HUP goes on to Kelvora, which then exits as it would on its own; the EXIT
# trap stops the local cloud after it.
./kelvora "$@" &
app=$!
trap "kill -TERM $app 2>/dev/null || true" TERM INT HUP
rc=0
wait $app || rc=$?
if kill -0 $app 2>/dev/null; then rc=0; wait $app || rc=$?; fi
exit $rc
'

# Not exec: the Xvfb that this script started stops with the application. A TERM or INT to
# this script goes on to the application, which then exits as it would on its own.
run_app() {
  "$@" &
  local child=$!
  trap 'kill -TERM "$child" 2>/dev/null || true' TERM INT HUP
  local rc=0
  wait "$child" || rc=$?
  # A signal ends the first wait early; the second waits for the application itself.
  if kill -0 "$child" 2>/dev/null; then rc=0; wait "$child" || rc=$?; fi
  trap - TERM INT HUP
  return "$rc"
}
rc=0
if [ "$ISOLATED" -eq 1 ]; then
  # The namespace reaches the X server through its socket file (its abstract socket belongs
  # to the outer namespace), so the display and its authority file work from outside as well.
  echo "isolated: DISPLAY=${DISPLAY:-} XAUTHORITY=${XAUTHORITY:-${HOME:-~}/.Xauthority}"
  run_app unshare -n bash -c 'ip link set lo up && exec bash -c "$0" bash "$@"' "$LAUNCH" "${ARGS[@]}" || rc=$?
else
  run_app bash -c "$LAUNCH" bash "${ARGS[@]}" || rc=$?
fi
exit "$rc"
