#!/usr/bin/env bash
# Runs a command with the application's cloud settings pointing at a cloud:
#   scripts/with_local_cloud.sh COMMAND [ARGS...]
# starts the local cloud (tools/local-cloud) on a free loopback port, keeping its data in
# "${XDG_DATA_HOME:-~/.local/share}/Kelvora/local-cloud" so accounts outlive a run, writes its
# addresses into the [cloud] group of the application's preference file, runs the command and
# stops the cloud afterwards. With KELVORA_CLOUD_SETTINGS=FILE (an INI with a [cloud] group)
# it writes that group instead and starts no local cloud.
# It must run in the same network namespace as the command (scripts/run.sh sees to that).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}"
PREFS="${KELVORA_PREFERENCES:-$CONFIG_HOME/Kelvora/Kelvora/preferences.ini}"
WRITE_SETTINGS="$ROOT/tools/local-cloud/write-settings.js"

if [ -n "${KELVORA_CLOUD_SETTINGS:-}" ]; then
  node "$WRITE_SETTINGS" --ini "$PREFS" --from "$KELVORA_CLOUD_SETTINGS"
  exec "$@"
fi

DATA_DIR="${KELVORA_LOCAL_CLOUD_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/Kelvora/local-cloud}"
mkdir -p "$DATA_DIR"
RUN_DIR="$(mktemp -d)"
PORT_FILE="$RUN_DIR/port.json"
node "$ROOT/tools/local-cloud/server.js" --port 0 --port-file "$PORT_FILE" --data "$DATA_DIR" --quiet \
  >"$RUN_DIR/cloud.log" 2>&1 &
CLOUD_PID=$!
stop_cloud() {
  kill -TERM "$CLOUD_PID" 2>/dev/null || true
  wait "$CLOUD_PID" 2>/dev/null || true
  rm -rf "$RUN_DIR"
}
trap stop_cloud EXIT

# Bounded wait for the port file (15 s).
for _ in $(seq 1 300); do
  [ -s "$PORT_FILE" ] && break
  if ! kill -0 "$CLOUD_PID" 2>/dev/null; then
    echo "the local cloud did not start:" >&2
    cat "$RUN_DIR/cloud.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$PORT_FILE" ]; then
  echo "the local cloud did not start in time" >&2
  exit 1
fi
BASE_URL="$(node -e 'process.stdout.write(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).baseUrl)' "$PORT_FILE")"
node "$WRITE_SETTINGS" --ini "$PREFS" --base-url "$BASE_URL"
echo "local cloud on $BASE_URL (data in $DATA_DIR)"

set +e
"$@"
status=$?
set -e
exit "$status"
