#!/usr/bin/env bash
# scripts/run.sh as a user runs it, with the application replaced by tests/scripts/fake_app.py
# and the build by a cmake that does nothing: the process id it prints, one Ctrl-C (an
# interrupt to the terminal's whole process group) as one clean shutdown with the display kept
# until the application has closed, and a second installation on the same local cloud.
# Needs root for the isolated run's network namespace; ctest runs it inside a namespace of its
# own (scripts/test.sh), so the local cloud it starts stays on that namespace's loopback.
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
if ! unshare -n true 2>/dev/null; then
  echo "skipped: no network namespace can be made here (the isolated run needs one)"
  exit 77
fi
tmp="$(mktemp -d /tmp/kl-run-test.XXXXXX)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir -p "$tmp/bin" "$tmp/build/out" "$tmp/home"
printf '#!/bin/sh\necho "$*" >>"%s/cmake.calls"\nexit 0\n' "$tmp" >"$tmp/bin/cmake"
chmod +x "$tmp/bin/cmake"
cp "$ROOT/tests/scripts/fake_app.py" "$tmp/build/out/kelvora"
export PATH="$tmp/bin:$PATH" BUILD_DIR="$tmp/build" HOME="$tmp/home"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CONFIG_HOME XDG_DATA_HOME XAUTHORITY \
  KELVORA_PREFERENCES KELVORA_CLOUD_DATA

# Waits (up to a minute, for a loaded machine) until FILE has a line matching PATTERN.
wait_for() {
  local file="$1" pattern="$2"
  for _ in $(seq 1 600); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "gave up waiting for '$pattern' in $file:"
  cat "$file" 2>/dev/null
  return 1
}

# Starts scripts/run.sh in a session of its own (as a terminal's foreground job is a group of
# its own); NAME's output goes to $tmp/NAME.out, its application's log to $tmp/NAME.log.
start_run() {
  local name="$1"
  shift
  # A terminal's job takes interrupts: this shell's background jobs ignore them unless reset.
  KL_FAKE_APP_LOG="$tmp/$name.log" setsid env --default-signal=INT,QUIT bash "$ROOT/scripts/run.sh" "$@" >"$tmp/$name.out" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
  wait_for "$tmp/$name.log" '^ready' || return 1
}
ctrl_c() { kill -INT -- "-$1"; }

# 0. A name no folder can take is refused with the other bad names, before anything is built.
long_name="$(printf 'a%.0s' $(seq 1 256))"
for args in "--instance $long_name" "--instance=$long_name" "--instance .hidden" "--instance a/b"; do
  rm -f "$tmp/cmake.calls"
  rc=0
  # shellcheck disable=SC2086 # each case is a word list on purpose
  bash "$ROOT/scripts/run.sh" $args >"$tmp/bad.out" 2>&1 || rc=$?
  [ "$rc" -eq 2 ] || fail "run.sh ${args:0:30}... ended with $rc, not 2: $(cat "$tmp/bad.out")"
  grep -q -- "^--instance: a name of" "$tmp/bad.out" || fail "run.sh ${args:0:30}... gave no reason: $(cat "$tmp/bad.out")"
  [ -e "$tmp/cmake.calls" ] && fail "run.sh ${args:0:30}... built before refusing the name"
  [ -e "$tmp/home/.local/share/kelvora/instances" ] && fail "run.sh ${args:0:30}... made a folder"
done
rm -f "$tmp/cmake.calls"

# 0b. --help says what --cloud-settings reads, as the script's header and the README do: the
# [cloud] group and the [General] group's reachability host and port.
bash "$ROOT/scripts/run.sh" --help >"$tmp/help.out" 2>&1 || fail "run.sh --help failed: $(cat "$tmp/help.out")"
help_cloud="$(sed -n '/^  --cloud-settings FILE/,/no local cloud is started/p' "$tmp/help.out")"
for word in '[cloud]' '[General]' 'connectivity-check-host' 'connectivity-check-port'; do
  grep -qF -- "$word" <<<"$help_cloud" || fail "run.sh --help does not say --cloud-settings reads $word: $help_cloud"
done

# 1. --isolated: the pid is printed, and one Ctrl-C is one clean shutdown.
if start_run iso --isolated; then
  app_pid="$(sed -n 's/^pid //p' "$tmp/iso.log")"
  grep -q "Kelvora runs as process $app_pid\$" "$tmp/iso.out" || fail "the isolated run did not print the application's pid $app_pid"
  grep -q "nsenter -t $app_pid -n" "$tmp/iso.out" || fail "the isolated run did not say how to enter its namespace"
  display="$(sed -n 's/.*Kelvora runs on Xvfb at DISPLAY=\(:[0-9]*\) .*/\1/p' "$tmp/iso.out")"
  [ -n "$display" ] || fail "no Xvfb display printed"
  ctrl_c "$pid_iso"
  rc=0
  wait "$pid_iso" || rc=$?
  [ "$rc" -eq 0 ] || fail "Ctrl-C ended the run with $rc, not 0"
  [ "$(grep -c '^signal' "$tmp/iso.log")" -eq 1 ] || fail "the application got other than one signal: $(cat "$tmp/iso.log")"
  grep -q '^second signal' "$tmp/iso.log" && fail "the application got a second signal"
  grep -q '^display at exit: up' "$tmp/iso.log" || fail "the display was gone before the application closed"
  grep -q '^clean exit' "$tmp/iso.log" || fail "the application did not exit cleanly"
  [ -n "$display" ] && [ -S "/tmp/.X11-unix/X${display#:}" ] && fail "Xvfb at $display outlived the run"
else
  fail "the isolated run did not start: $(cat "$tmp/iso.out")"
fi

# 2. A second installation on the same account: its own preferences and home, the same
# local cloud (joined, not started twice), and online (the reachability check aims at it).
if start_run first && start_run second --instance two; then
  grep -q "^home $tmp/home\$" "$tmp/first.log" || fail "the first installation's home changed"
  inst="$tmp/home/.local/share/kelvora/instances/two"
  grep -q "^home $inst\$" "$tmp/second.log" || fail "the second installation's home is not its own: $(cat "$tmp/second.log")"
  p1="$(sed -n 's/^preferences //p' "$tmp/first.log")"
  p2="$(sed -n 's/^preferences //p' "$tmp/second.log")"
  [ "$p1" != "$p2" ] && [ "${p2#"$inst"/}" != "$p2" ] || fail "the second installation shares preferences: $p1 / $p2"
  key() { sed -n "s/^$2=//p" "$1" | head -n 1; }
  base="$(sed -n 's/^local cloud on \(http[^ ]*\) (accounts.*/\1/p' "$tmp/first.out")"
  [ -n "$base" ] || fail "the first run printed no local cloud"
  [ "$(key "$p1" authUrl)" = "$base/identitytoolkit" ] || fail "the first installation is not on $base"
  [ "$(key "$p2" authUrl)" = "$base/identitytoolkit" ] || fail "the second installation is not on the first's cloud $base"
  grep -q "started by another run" "$tmp/second.out" || fail "the second run did not join the running cloud"
  [ "$(key "$p2" connectivity-check-port)" = "${base##*:}" ] || fail "the second installation's reachability check does not aim at the cloud"
  [ "$(key "$p2" connectivity-check-host)" = 127.0.0.1 ] || fail "the second installation's reachability check host"
  # The first ends first: its cloud stays for the second until the second ends.
  ctrl_c "$pid_first"
  wait_for "$tmp/first.out" "stays up until the other installations" || fail "the first run did not wait for the second"
  node -e "fetch(process.argv[1]).then(() => process.exit(0), () => process.exit(1))" "$base/" \
    || fail "the cloud stopped while the second installation ran"
  ctrl_c "$pid_second"
  rc=0
  wait "$pid_second" || rc=$?
  [ "$rc" -eq 0 ] || fail "the second run ended with $rc"
  rc=0
  wait "$pid_first" || rc=$?
  [ "$rc" -eq 0 ] || fail "the first run ended with $rc"
  node -e "fetch(process.argv[1]).then(() => process.exit(1), () => process.exit(0))" "$base/" \
    || fail "the cloud outlived both runs"
else
  fail "the two installations did not start: $(cat "$tmp/first.out" "$tmp/second.out" 2>/dev/null)"
fi

if [ "$failures" -ne 0 ]; then
  echo "--- outputs"
  tail -n 20 "$tmp"/*.out
  exit 1
fi
echo "all passed"
