#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kelvora.
#   scripts/run.sh             start on this machine's display
#   scripts/run.sh --isolated  start inside a network namespace of its own (only loopback),
#                              under Xvfb when there is no display
set -euo pipefail
cd "$(dirname "$0")/.."

ISOLATED=0
ARGS=()
for a in "$@"; do
  case "$a" in
    --isolated) ISOLATED=1 ;;
    *) ARGS+=("$a") ;;
  esac
done

bash scripts/deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --target kelvora app -j "$(nproc)"

cd "$BUILD_DIR/out"
if [ "$ISOLATED" -eq 1 ]; then
  if [ -z "${DISPLAY:-}" ]; then
    export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
    exec xvfb-run -a -s "-screen 0 1920x1080x24" \
      unshare -n bash -c 'ip link set lo up && exec ./kelvora "$@"' bash "${ARGS[@]}"
  fi
  exec unshare -n bash -c 'ip link set lo up && exec ./kelvora "$@"' bash "${ARGS[@]}"
fi
exec ./kelvora "${ARGS[@]}"
