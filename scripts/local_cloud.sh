#!/usr/bin/env bash
# The local cloud (tools/local-cloud): a stand-in for every cloud service on 127.0.0.1.
#   scripts/local_cloud.sh install          installs its npm packages (npm ci) when missing
#   scripts/local_cloud.sh run [ARGS...]    installs if needed, then runs the server in the
#                                           foreground (ARGS go to server.js, e.g. --port 0
#                                           --port-file FILE --data DIR)
# Other scripts may source this file and call local_cloud_install.
set -euo pipefail

LOCAL_CLOUD_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/local-cloud"

local_cloud_install() {
  if ! command -v node >/dev/null 2>&1; then
    echo "local cloud: node is missing (scripts/deps.sh installs it)" >&2
    return 1
  fi
  local stamp="$LOCAL_CLOUD_DIR/node_modules/.package-lock.json"
  # Installed, and not older than the lock file: nothing to do.
  if [ -f "$stamp" ] && [ -d "$LOCAL_CLOUD_DIR/node_modules/graphql" ] && [ -d "$LOCAL_CLOUD_DIR/node_modules/sql.js" ] \
    && [ ! "$LOCAL_CLOUD_DIR/package-lock.json" -nt "$stamp" ]; then
    return 0
  fi
  echo "local cloud: installing its packages (npm ci)"
  (cd "$LOCAL_CLOUD_DIR" && npm ci --no-audit --no-fund --loglevel=error)
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  cmd="${1:-install}"
  shift || true
  case "$cmd" in
    install) local_cloud_install ;;
    run)
      local_cloud_install
      exec node "$LOCAL_CLOUD_DIR/server.js" "$@"
      ;;
    *)
      echo "usage: $0 install | run [server arguments]" >&2
      exit 2
      ;;
  esac
fi
