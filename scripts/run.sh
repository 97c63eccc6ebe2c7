#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvora.
#   scripts/run.sh                        start on this machine's display, with the local cloud
#   scripts/run.sh --isolated             start inside a network namespace of its own (only
#                                         loopback; the engine runs on loopback and polls
#                                         scripts/fake-node.py's default address 127.0.0.2;
#                                         MIDI comes from scripts/send-midi.py)
#   scripts/run.sh --instance NAME        a second installation on the same machine: its own
#                                         preferences, database and files (under
#                                         ~/.local/share/kelvora/instances/NAME), the same local
#                                         cloud and its accounts; it joins a local cloud that
#                                         another run has started
#   scripts/run.sh --cloud-settings FILE  use the cloud endpoints of FILE (an INI file with a
#                                         [cloud] group, and the reachability check's host and
#                                         port when its [General] group names them) instead; no
#                                         local cloud is started
#
# The application's process id is printed once it runs (the isolated run's namespace is
# entered with `nsenter -t <pid> -n`). Ctrl-C closes the window as its close button does: the
# application, its local cloud and Xvfb run in sessions of their own, so the terminal's
# interrupt reaches this script alone, which hands the application one signal, waits for it,
# and then stops the cloud and Xvfb.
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
usage: scripts/run.sh [--isolated] [--instance NAME] [--cloud-settings FILE] [--help]

Installs what is missing (Debian packages, the local cloud's npm packages), builds into
$BUILD_DIR (default build/ in the checkout) and starts Kelvora with the local cloud.

  --isolated             run inside a network namespace of its own: only loopback, the engine
                         polls scripts/fake-node.py's default address 127.0.0.2, MIDI comes
                         from scripts/send-midi.py
  --instance NAME        a second installation: its own preferences, database and files
                         (~/.local/share/kelvora/instances/NAME), the same local cloud and
                         accounts; joins the local cloud another run has started
  --cloud-settings FILE  use the cloud endpoints of FILE (an INI file with a [cloud] group,
                         and the reachability check's host and port when its [General] group
                         names them: connectivity-check-host, connectivity-check-port);
                         no local cloud is started
  --help                 print this and exit

Environment: BUILD_DIR (build folder), JOBS (compile jobs), KELVORA_PREFERENCES (preference
file), KELVORA_CLOUD_DATA (the local cloud's accounts). Without a display the window opens on
an Xvfb server of its own, whose display is printed.
USAGE
}

ISOLATED=0
INSTANCE=""
CLOUD_SETTINGS=""
ARGS=()
while (($#)); do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --isolated) ISOLATED=1 ;;
    --instance|--instance=*)
      if [ "$1" = --instance ]; then
        [ $# -ge 2 ] || { echo "--instance needs a name" >&2; exit 2; }
        INSTANCE="$2"
        shift
      else
        INSTANCE="${1#*=}"
      fi
      case "$INSTANCE" in
        ""|.*|*[!A-Za-z0-9._-]*) echo "--instance: a name of letters, digits, '.', '_' and '-'" >&2; exit 2 ;;
      esac
      # The name becomes a folder: refuse one no file system takes now, not after the build.
      if [ "${#INSTANCE}" -gt 255 ]; then
        echo "--instance: a name of at most 255 characters (a folder's longest name), not ${#INSTANCE}" >&2
        exit 2
      fi
      ;;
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
    # A session of its own: the terminal's Ctrl-C must not take the display away from the
    # application before it has closed.
    setsid Xvfb ":$n" -screen 0 1920x1080x24 -auth "$XVFB_AUTH" -nolisten tcp >/dev/null 2>&1 &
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

export KELVORA_CLOUD_DATA="${KELVORA_CLOUD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/kelvora/local-cloud}"
# A second installation keeps everything the application writes (preferences, the local
# database, recordings, caches) in a home of its own; the cloud's accounts stay shared.
export KELVORA_INSTANCE_HOME=""
if [ -n "$INSTANCE" ]; then
  instance_home="${XDG_DATA_HOME:-$HOME/.local/share}/kelvora/instances/$INSTANCE"
  mkdir -p "$instance_home/.config" "$instance_home/.local/share" "$instance_home/.cache"
  if [ -n "${DISPLAY:-}" ] && [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  KELVORA_INSTANCE_HOME="$instance_home"
  export KELVORA_PREFERENCES="${KELVORA_PREFERENCES:-$instance_home/.config/Kelvora/Kelvora/preferences.ini}"
  echo "instance $INSTANCE: preferences, database and files in $instance_home"
fi
export KELVORA_PREFERENCES="${KELVORA_PREFERENCES:-${XDG_CONFIG_HOME:-$HOME/.config}/Kelvora/Kelvora/preferences.ini}"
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
cloud_pid=""
stop_cloud() {
  if [ -n "$cloud_pid" ]; then
    # Other installations that joined this cloud keep it until they end.
    if ! flock -n -x 8 2>/dev/null; then
      echo "the local cloud stays up until the other installations on it end"
      flock -x 8 || true
    fi
    kill -TERM "$cloud_pid" 2>/dev/null || true
    wait "$cloud_pid" 2>/dev/null || true
  fi
  rm -f "${portfile:-}"
}
if [ -n "$KELVORA_CLOUD_SETTINGS" ]; then
  node "$KELVORA_ROOT/tools/local-cloud/write-settings.js" --ini "$KELVORA_PREFERENCES" --from "$KELVORA_CLOUD_SETTINGS" \
    --engine-loopback "$KELVORA_ENGINE_LOOPBACK"
else
  mkdir -p "$KELVORA_CLOUD_DATA"
  # One server per accounts folder: the run that starts it holds the lock while it runs; a
  # run that finds it held joins that server (its users lock tells the owner to wait).
  exec 7>"$KELVORA_CLOUD_DATA/server.lock" 8>"$KELVORA_CLOUD_DATA/users.lock"
  base=""
  if ! flock -n 7; then
    last_port="$(cat "$KELVORA_CLOUD_DATA/port" 2>/dev/null || echo 0)"
    case "$last_port" in ""|*[!0-9]*) last_port=0 ;; esac
    if [ "$last_port" != 0 ] && node -e "fetch(process.argv[1]).then(() => process.exit(0), () => process.exit(1))" \
        "http://127.0.0.1:$last_port/" 2>/dev/null; then
      base="http://127.0.0.1:$last_port"
      flock -s 8
      echo "local cloud on $base, started by another run (accounts kept in $KELVORA_CLOUD_DATA)"
    else
      echo "the local cloud of $KELVORA_CLOUD_DATA is in use by a run this one cannot reach" \
        "(an --isolated run has its own network); end that run first, or start this one with" \
        "KELVORA_CLOUD_DATA set to another folder" >&2
      exit 1
    fi
  fi
  trap stop_cloud EXIT
  if [ -z "$base" ]; then
    portfile="$(mktemp -u /tmp/kelvora-cloud-port.XXXXXX)"
    # The same port as last time when it is free: the saved session belongs to the addresses
    # it was made with, so a restart stays signed in. A session of its own, so that it stops
    # after the application, not with the terminal'"'"'s interrupt.
    start_cloud() {
      setsid node "$KELVORA_ROOT/tools/local-cloud/server.js" --port "$1" --port-file "$portfile" \
        --data "$KELVORA_CLOUD_DATA" --quiet 8>&- &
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
      wait "$cloud_pid" 2>/dev/null || true
      start_cloud 0 || { echo "the local cloud did not start" >&2; exit 1; }
    fi
    base="$(node -e "process.stdout.write(JSON.parse(require(\"fs\").readFileSync(process.argv[1], \"utf8\")).baseUrl)" "$portfile")"
    echo "local cloud on $base (accounts kept in $KELVORA_CLOUD_DATA)"
    node -e "process.stdout.write(String(new URL(process.argv[1]).port))" "$base" > "$KELVORA_CLOUD_DATA/port"
  fi
  node "$KELVORA_ROOT/tools/local-cloud/write-settings.js" --ini "$KELVORA_PREFERENCES" --base-url "$base" \
    --engine-loopback "$KELVORA_ENGINE_LOOPBACK"
fi
cd "$KELVORA_OUT_DIR"
# Each TERM or HUP goes on to Kelvora as one TERM, on which it exits as its close button makes
# it; the EXIT trap stops the local cloud after it. (This shell runs in the background of
# run.sh, where an interrupt is ignored; run.sh hands one on as a TERM.)
if [ -n "$KELVORA_INSTANCE_HOME" ]; then
  export HOME="$KELVORA_INSTANCE_HOME" XDG_CONFIG_HOME="$KELVORA_INSTANCE_HOME/.config" \
    XDG_DATA_HOME="$KELVORA_INSTANCE_HOME/.local/share" XDG_CACHE_HOME="$KELVORA_INSTANCE_HOME/.cache"
fi
./kelvora "$@" 7>&- 8>&- &
app=$!
echo "Kelvora runs as process $app"
if [ "$KELVORA_ISOLATED" = 1 ]; then
  echo "  its network namespace: nsenter -t $app -n scripts/fake-node.py (or scripts/send-midi.py)"
fi
trap "kill -TERM $app 2>/dev/null || true" TERM HUP
rc=0
while :; do
  wait $app && rc=0 || rc=$?
  # A signal ends the wait early; then wait again for the application itself.
  kill -0 $app 2>/dev/null || break
done
exit $rc
'

# Not exec: the Xvfb that this script started stops after the application. The launch runs in
# a session of its own, so a Ctrl-C reaches this script only; each TERM, INT or HUP goes on to
# it as one TERM.
run_app() {
  setsid "$@" &
  local child=$!
  trap 'kill -TERM "$child" 2>/dev/null || true' TERM INT HUP
  local rc=0
  while :; do
    wait "$child" && rc=0 || rc=$?
    kill -0 "$child" 2>/dev/null || break
  done
  trap - TERM INT HUP
  return "$rc"
}
export KELVORA_ISOLATED="$ISOLATED"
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
