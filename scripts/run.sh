#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvora.
#   scripts/run.sh                        start on this machine's display, with the local cloud
#   scripts/run.sh --isolated             start inside a network namespace of its own (only
#                                         loopback), under Xvfb when there is no display
#   scripts/run.sh --cloud-settings FILE  use the cloud endpoints of FILE (an INI file with a
#                                         [cloud] group) instead; no local cloud is started
#
# By default the local cloud (tools/local-cloud) runs beside the application on 127.0.0.1,
# keeping its accounts in $KELVORA_CLOUD_DATA (default ~/.local/share/kelvora/local-cloud), and
# its addresses are written into the run's preference file ($KELVORA_PREFERENCES, default
# ~/.config/Kelvora/Kelvora/preferences.ini) under [cloud] before Kelvora starts.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

ISOLATED=0
CLOUD_SETTINGS=""
ARGS=()
while (($#)); do
  case "$1" in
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
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --target kelvora app -j "$(nproc)"
if [ -z "$CLOUD_SETTINGS" ]; then bash scripts/local_cloud.sh install; fi

export KELVORA_PREFERENCES="${KELVORA_PREFERENCES:-${XDG_CONFIG_HOME:-$HOME/.config}/Kelvora/Kelvora/preferences.ini}"
export KELVORA_CLOUD_DATA="${KELVORA_CLOUD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/kelvora/local-cloud}"
export KELVORA_ROOT="$ROOT" KELVORA_CLOUD_SETTINGS="$CLOUD_SETTINGS"
OUT_DIR="$(cd "$BUILD_DIR/out" && pwd)"
export KELVORA_OUT_DIR="$OUT_DIR"

# What runs where the application runs (inside the namespace when isolated): the local cloud,
# the settings, then Kelvora; the cloud stops when Kelvora ends.
LAUNCH='
set -euo pipefail
if [ -n "$KELVORA_CLOUD_SETTINGS" ]; then
  node "$KELVORA_ROOT/tools/local-cloud/write-settings.js" --ini "$KELVORA_PREFERENCES" --from "$KELVORA_CLOUD_SETTINGS"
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
  node "$KELVORA_ROOT/tools/local-cloud/write-settings.js" --ini "$KELVORA_PREFERENCES" --base-url "$base"
fi
cd "$KELVORA_OUT_DIR"
./kelvora "$@"
'

if [ "$ISOLATED" -eq 1 ]; then
  if [ -z "${DISPLAY:-}" ]; then
    export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" \
      unshare -n bash -c 'ip link set lo up && bash -c "$0" bash "$@"' "$LAUNCH" "${ARGS[@]}"
  fi
  exec unshare -n bash -c 'ip link set lo up && bash -c "$0" bash "$@"' "$LAUNCH" "${ARGS[@]}"
fi
exec bash -c "$LAUNCH" bash "${ARGS[@]}"
