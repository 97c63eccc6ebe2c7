#!/usr/bin/env bash
# scripts/local_cloud.sh install on a copy of the local cloud's folder, with npm replaced by a
# stand-in: whether it installs is decided by the lock file's content, not its time, and an
# install that fails or hangs stops with a message within its limit and keeps node_modules.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d /tmp/kl-cloud-install-test.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A checkout of two files: the script and the cloud's package files, with its packages
# installed as npm leaves them (the lock file's entries, copied to node_modules).
mkdir -p "$tmp/scripts" "$tmp/tools/local-cloud/node_modules/graphql" "$tmp/bin"
cp "$ROOT/scripts/local_cloud.sh" "$tmp/scripts/"
cloud="$tmp/tools/local-cloud"
cat >"$cloud/package.json" <<'JSON'
{ "name": "t", "version": "1.0.0", "dependencies": { "graphql": "16.15.0" } }
JSON
lock() {
  cat <<JSON
{ "name": "t", "version": "1.0.0", "lockfileVersion": 3, "packages": {
  "": { "name": "t", "version": "1.0.0", "dependencies": { "graphql": "$1" } },
  "node_modules/graphql": { "version": "$1", "integrity": "sha512-$1" } } }
JSON
}
lock 16.15.0 >"$cloud/package-lock.json"
lock 16.15.0 >"$cloud/node_modules/.package-lock.json"
echo '{ "name": "graphql", "version": "16.15.0" }' >"$cloud/node_modules/graphql/package.json"

# npm's stand-in: logs each call; $FAKE_NPM says what it does (hang, fail, or install).
cat >"$tmp/bin/npm" <<'SH'
#!/usr/bin/env bash
echo "npm $*" >>"$FAKE_NPM_LOG"
case "$FAKE_NPM" in
  hang) exec sleep 600 ;;
  fail) echo "npm ERR! network request failed" >&2; exit 1 ;;
  install)
    mkdir -p node_modules/graphql
    node -e 'const l = require("./package-lock.json"); delete l.packages[""];
      require("fs").writeFileSync("node_modules/.package-lock.json", JSON.stringify(l))'
    echo '{ "name": "graphql", "version": "new" }' >node_modules/graphql/package.json ;;
esac
SH
chmod +x "$tmp/bin/npm"
export PATH="$tmp/bin:$PATH" FAKE_NPM_LOG="$tmp/npm.log" KELVORA_NPM_TIMEOUT=3
calls() { wc -l <"$tmp/npm.log" 2>/dev/null || echo 0; }
: >"$tmp/npm.log"

# A lock file newer than the install but with the same content: nothing to do.
touch -d '+1 hour' "$cloud/package-lock.json"
FAKE_NPM=fail bash "$tmp/scripts/local_cloud.sh" install || fail "an up-to-date install failed"
[ "$(calls)" -eq 0 ] || fail "npm ran for a lock file that only got newer"

# The lock file asks for another version: an install is needed. It hangs, then fails; each
# time the script stops with a message inside its limit and node_modules stays whole.
lock 16.16.0 >"$cloud/package-lock.json"
for mode in hang fail; do
  start=$(date +%s)
  out="$(FAKE_NPM=$mode bash "$tmp/scripts/local_cloud.sh" install 2>&1)"
  rc=$?
  took=$(($(date +%s) - start))
  [ "$rc" -ne 0 ] || fail "$mode: a failed install reported success"
  [ "$took" -le 30 ] || fail "$mode: the install took $took s, past its limit"
  case "$mode:$out" in
    hang:*"did not finish within 3 s"*|fail:*"npm ci failed"*) ;;
    *) fail "$mode: no clear message: $out" ;;
  esac
  [[ "$out" == *"left as it was"* ]] || fail "$mode: does not say node_modules was kept: $out"
  grep -q '"16.15.0"' "$cloud/node_modules/graphql/package.json" 2>/dev/null \
    || fail "$mode: the installed node_modules was changed"
  [ -z "$(find "$cloud" -maxdepth 1 -name '.install.*')" ] || fail "$mode: its staging folder was left"
done
[ "$(calls)" -eq 2 ] || fail "npm ran $(calls) times, not twice"

# An install that succeeds replaces node_modules, and the next run has nothing to do.
FAKE_NPM=install bash "$tmp/scripts/local_cloud.sh" install || fail "a good install failed"
grep -q '"new"' "$cloud/node_modules/graphql/package.json" || fail "the new packages are not in place"
FAKE_NPM=fail bash "$tmp/scripts/local_cloud.sh" install || fail "the install just made is not taken as up to date"
[ "$(calls)" -eq 3 ] || fail "npm ran $(calls) times, not three"

[ "$failures" -eq 0 ] || exit 1
echo "all passed"
