#!/usr/bin/env bash
# Builds the Windows host (kelvora.exe, the test engine klengine.dll and host_tests.exe) with
# MinGW-w64 into build-win/ and runs its tests under Wine inside a virtual X display.
# Prints the tests' closing "N passed, N failed" line; exits non-zero on any failure.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-win"
TEST_TIMEOUT="${KL_WIN_TEST_TIMEOUT:-240}"

# Tools, installed only when missing.
PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 xvfb xauth)
bash "$ROOT/scripts/deps.sh" "${PACKAGES[@]}"

# Build.
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT/host/win32" -B "$BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/host/win32/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$BUILD"

# Wine, with a prefix of its own inside the build folder.
WINE="$(command -v wine || true)"
if [ -z "$WINE" ]; then
  if [ -x /usr/lib/wine/wine64 ]; then WINE=/usr/lib/wine/wine64; else WINE="$(command -v wine64)"; fi
fi
WINESERVER="$(command -v wineserver || true)"
if [ -z "$WINESERVER" ]; then
  for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
    if [ -x "$candidate" ]; then WINESERVER="$candidate"; break; fi
  done
fi
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installers: the tests need neither, and nothing is downloaded.
export WINEDLLOVERRIDES="mscoree=;mshtml="

cleanup() {
  if [ -n "$WINESERVER" ]; then "$WINESERVER" -k >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix"
  mkdir -p "$WINEPREFIX"
  timeout 120 "$WINE" wineboot -i >/dev/null 2>&1 || true
  # The program supports Windows 10 and later.
  timeout 60 "$WINE" winecfg -v win10 >/dev/null 2>&1 || true
  # A crash ends the process instead of waiting on a debugger dialog.
  timeout 60 "$WINE" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD \
    /d 0 /f >/dev/null 2>&1 || true
  timeout 60 "$WINE" reg delete "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug" \
    /v Debugger /f >/dev/null 2>&1 || true
  if [ -n "$WINESERVER" ]; then "$WINESERVER" -w >/dev/null 2>&1 || true; fi
fi

# Run the tests in a virtual display large enough for the biggest window of the tests.
LOG="$BUILD/host_tests.log"
set +e
cd "$BUILD/out"
# Wine's own processes (the desktop) are ended while the display is still there.
export KL_WINE="$WINE" KL_WINESERVER="$WINESERVER" KL_TEST_TIMEOUT="$TEST_TIMEOUT"
xvfb-run -a -s "-screen 0 2560x1600x24 -nolisten tcp" bash -c '
  timeout --kill-after=10 "$KL_TEST_TIMEOUT" "$KL_WINE" ./host_tests.exe
  rc=$?
  if [ -n "$KL_WINESERVER" ]; then "$KL_WINESERVER" -k >/dev/null 2>&1; fi
  exit $rc' >"$LOG" 2>&1
status=$?
set -e
# Windows programs end their lines with CR LF.
tr -d '\r' <"$LOG"

summary="$(tr -d '\r' <"$LOG" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)"
if [ -z "$summary" ]; then
  echo "host_tests.exe ended without a result (exit status $status)"
  echo "0 passed, 1 failed"
  exit 1
fi
# The summary closes the output, whatever Wine printed after it.
if [ "$(tr -d '\r' <"$LOG" | tail -n 1)" != "$summary" ]; then echo "$summary"; fi
if [ "$status" -ne 0 ]; then exit "$status"; fi
