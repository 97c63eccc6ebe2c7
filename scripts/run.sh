#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvora.
#   scripts/run.sh             start on this machine's display
#   scripts/run.sh --isolated  start inside a network namespace of its own (only loopback),
#                              under Xvfb when there is no display
#   scripts/run.sh --cloud-settings FILE
#                              use the cloud endpoints of FILE's [cloud] group instead of the
#                              local cloud that is started otherwise (tools/local-cloud)
set -euo pipefail
cd "$(dirname "$0")/.."

ISOLATED=0
ARGS=()
CLOUD_SETTINGS=""
while (($#)); do
  case "$1" in
    --isolated) ISOLATED=1 ;;
    --cloud-settings)
      if [ $# -lt 2 ]; then echo "--cloud-settings needs a file" >&2; exit 2; fi
      CLOUD_SETTINGS="$(realpath "$2")"
      shift
      ;;
    *) ARGS+=("$1") ;;
  esac
  shift
done
if [ -n "$CLOUD_SETTINGS" ]; then
  [ -f "$CLOUD_SETTINGS" ] || { echo "no such file: $CLOUD_SETTINGS" >&2; exit 2; }
  export KELVORA_CLOUD_SETTINGS="$CLOUD_SETTINGS"
fi

bash scripts/deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --target kelvora app -j "$(nproc)"
# The local cloud's packages come before any namespace without a network.
if [ -z "$CLOUD_SETTINGS" ]; then bash scripts/local_cloud.sh install; fi
WITH_CLOUD="$(pwd)/scripts/with_local_cloud.sh"
export WITH_CLOUD

cd "$BUILD_DIR/out"
if [ "$ISOLATED" -eq 1 ]; then
  if [ -z "${DISPLAY:-}" ]; then
    export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" \
      unshare -n bash -c 'ip link set lo up && exec bash "$WITH_CLOUD" ./kelvora "$@"' bash "${ARGS[@]}"
  fi
  exec unshare -n bash -c 'ip link set lo up && exec bash "$WITH_CLOUD" ./kelvora "$@"' bash "${ARGS[@]}"
fi
exec bash "$WITH_CLOUD" ./kelvora "${ARGS[@]}"
