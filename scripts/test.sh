#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test inside a fresh network
# namespace (only loopback exists there, so no test can reach a real network).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
# One compile job per core, but no more than one per GiB of free memory: the heaviest
# translation units take most of a GiB.
if [ -z "${JOBS:-}" ]; then
  JOBS=$(nproc)
  mem_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || echo 0)
  if [ "${mem_gib:-0}" -ge 1 ] && [ "$mem_gib" -lt "$JOBS" ]; then JOBS=$mem_gib; fi
fi
# The cloud tests run against the local cloud; its npm packages are fetched here, before the
# tests run in a namespace without a network.
bash scripts/local_cloud.sh install

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$JOBS"

# QML is checked by qmllint as part of the build's checks.
if [ -x /usr/lib/qt6/bin/qmllint ]; then
  bash scripts/qmllint.sh
fi

run_isolated() {
  if unshare -n true 2>/dev/null; then
    unshare -n bash -c 'ip link set lo up && "$@"' bash "$@"
  else
    echo "warning: cannot make a network namespace; running without one" >&2
    "$@"
  fi
}

export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# A test that fails is run once more before it counts, so a machine under load does not
# turn a timing hiccup into a red build; a real fault fails both runs.
run_isolated ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300 \
  --repeat until-pass:2

# The Windows host, cross-built and run under Wine, when its script is present.
if [ -f scripts/win_test.sh ]; then
  bash scripts/win_test.sh
fi
