#!/usr/bin/env bash
# The local cloud (tools/local-cloud): a stand-in for every cloud service on 127.0.0.1.
#   scripts/local_cloud.sh install          installs its npm packages (npm ci) when the lock file
#                                           asks for others than node_modules holds
#   scripts/local_cloud.sh run [ARGS...]    installs if needed, then runs the server in the
#                                           foreground (ARGS go to server.js, e.g. --port 0
#                                           --port-file FILE --data DIR)
# Other scripts may source this file and call local_cloud_install.
#
# Whether to install is decided by content: every package the lock file names must be in
# node_modules at the version and integrity npm recorded there (node_modules/.package-lock.json).
# A file's time says nothing (a checkout or a copy sets it). An install goes into a folder of
# its own and replaces node_modules only once it has succeeded; it is given
# $KELVORA_NPM_TIMEOUT seconds (default 50), so with no registry in reach the script stops with
# a message within a minute and the packages installed before stay as they were.
set -euo pipefail

LOCAL_CLOUD_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/local-cloud"

# Exit 0 when node_modules holds what the lock file names.
local_cloud_installed() {
  node -e '
    const fs = require("fs");
    const path = require("path");
    const dir = process.argv[1];
    const read = (f) => JSON.parse(fs.readFileSync(path.join(dir, f), "utf8")).packages || {};
    let want, have;
    try { want = read("package-lock.json"); have = read("node_modules/.package-lock.json"); } catch { process.exit(1); }
    for (const [name, p] of Object.entries(want)) {
      if (name === "" || p.dev || p.optional) continue;
      const h = have[name];
      if (!h || h.version !== p.version || h.integrity !== p.integrity) process.exit(1);
      if (!fs.existsSync(path.join(dir, name, "package.json"))) process.exit(1);
    }
  ' "$LOCAL_CLOUD_DIR" 2>/dev/null
}

local_cloud_install() {
  if ! command -v node >/dev/null 2>&1; then
    echo "local cloud: node is missing (scripts/deps.sh installs it)" >&2
    return 1
  fi
  if local_cloud_installed; then return 0; fi
  local limit="${KELVORA_NPM_TIMEOUT:-50}"
  echo "local cloud: installing its packages (npm ci, at most ${limit} s)"
  local stage
  stage="$(mktemp -d "$LOCAL_CLOUD_DIR/.install.XXXXXX")"
  cp "$LOCAL_CLOUD_DIR/package.json" "$LOCAL_CLOUD_DIR/package-lock.json" "$stage/"
  local rc=0
  (cd "$stage" && timeout --kill-after=5 "$limit" npm ci --no-audit --no-fund --loglevel=error \
    --fetch-retries=1 --fetch-timeout=20000) </dev/null || rc=$?
  if [ "$rc" -ne 0 ] || [ ! -d "$stage/node_modules" ]; then
    rm -rf "$stage"
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
      echo "local cloud: npm ci did not finish within ${limit} s (is the npm registry in reach?)" >&2
    else
      echo "local cloud: npm ci failed (exit $rc; is the npm registry in reach?)" >&2
    fi
    if [ -d "$LOCAL_CLOUD_DIR/node_modules" ]; then
      echo "local cloud: the node_modules installed before is left as it was" >&2
    fi
    return 1
  fi
  # The new packages take the old ones' place in two renames on one file system.
  local old="$stage/node_modules.old"
  if [ -d "$LOCAL_CLOUD_DIR/node_modules" ]; then mv "$LOCAL_CLOUD_DIR/node_modules" "$old"; fi
  mv "$stage/node_modules" "$LOCAL_CLOUD_DIR/node_modules"
  rm -rf "$stage"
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
