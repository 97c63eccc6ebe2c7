#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test inside a fresh network
# namespace (only loopback exists there, so no test can reach a real network).
#
#   scripts/test.sh              RelWithDebInfo build in build/, all tests, then the Wine tests
#   scripts/test.sh --sanitize   Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
#                                in build-sanitize/; all tests, stopping at the first finding
#   scripts/test.sh --sanitize --no-page-tests
#                                the same without the QML page suites (CI's second pass)
#   --build-only, --tests-only   one half of a pass (CI builds the second pass beside the
#                                first pass's tests)
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=0
PAGE_TESTS=1
DO_BUILD=1
DO_TESTS=1
usage() {
  cat <<'USAGE'
usage: scripts/test.sh [--sanitize] [--no-page-tests] [--build-only | --tests-only] [--help]

Installs what is missing, builds, and runs every test in a network namespace of its own (only
loopback), then the Windows host's tests under Wine.

  (none)           RelWithDebInfo build in $BUILD_DIR (default build/), all tests, Wine tests
  --sanitize       Debug build under AddressSanitizer and UndefinedBehaviorSanitizer in
                   $BUILD_DIR (default build-sanitize/), all tests
  --no-page-tests  leave out the QML page suites (CI's sanitizer pass)
  --build-only     build, run nothing
  --tests-only     run the tests of an existing build
  --help           print this and exit

Environment: BUILD_DIR (build folder), JOBS (compile and test jobs).
USAGE
}

for arg in "$@"; do
  case "$arg" in
    -h|--help) usage; exit 0 ;;
    --sanitize) SANITIZE=1 ;;
    --no-page-tests) PAGE_TESTS=0 ;;
    --build-only) DO_TESTS=0 ;;
    --tests-only) DO_BUILD=0 ;;
    *) usage >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh

# One compile job per core, but no more than one per GiB of free memory: the heaviest
# translation units take most of a GiB (more under the sanitizers).
if [ -z "${JOBS:-}" ]; then
  JOBS=$(nproc)
  mem_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || echo 0)
  if [ "$SANITIZE" = 1 ]; then mem_gib=$((mem_gib / 2)); fi
  if [ "${mem_gib:-0}" -ge 1 ] && [ "$mem_gib" -lt "$JOBS" ]; then JOBS=$mem_gib; fi
fi
# The cloud tests run against the local cloud; its npm packages are fetched here, before the
# tests run in a namespace without a network.
bash scripts/local_cloud.sh install

CMAKE_ARGS=()
if command -v ccache >/dev/null 2>&1; then
  CMAKE_ARGS+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# About two hundred test programs each link most of the application. Line tables are all a
# failing test's stack needs, and keep the two build folders to a few GiB where full debug
# information took tens; lld links them in a fraction of the time ld takes.
LINK_FLAGS=""
if command -v ld.lld >/dev/null 2>&1; then LINK_FLAGS="-fuse-ld=lld"; fi

if [ "$SANITIZE" = 1 ]; then
  BUILD_DIR="${BUILD_DIR:-build-sanitize}"
  # "undefined" leaves out a double converted to an integer it does not fit (a stored or
  # received number read as an id or a count), so that check is named on its own.
  SANITIZERS="address,undefined,float-cast-overflow"
  # GCC's "may be used uninitialized" reasons over the sanitizers' own instrumentation and
  # warns of optional and variant members that are always set; the normal build keeps it.
  SAN_FLAGS="-fsanitize=$SANITIZERS -fno-omit-frame-pointer -fno-sanitize-recover=all"
  SAN_FLAGS="$SAN_FLAGS -Wno-maybe-uninitialized"
  # -O1 as the sanitizers' own guides advise: the checks stay whole and the tests run several
  # times faster than unoptimised code.
  CMAKE_ARGS+=(-DCMAKE_BUILD_TYPE=Debug -DKELVORA_BUILD_BENCH=OFF
    "-DCMAKE_C_FLAGS=$SAN_FLAGS" "-DCMAKE_CXX_FLAGS=$SAN_FLAGS"
    "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$SANITIZERS $LINK_FLAGS"
    "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=$SANITIZERS $LINK_FLAGS"
    "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=$SANITIZERS $LINK_FLAGS")
  # Any finding ends the process with an error, so the test fails. Leaks are reported at exit;
  # the suppressions cover only leaks inside the system's own libraries (Qt, fontconfig, the
  # GL stack), never ours. Allocation stacks are unwound in full (the system's libraries have
  # no frame pointers), so a suppression sees the library's own functions. The build runs the
  # test programs too (to list their cases), so these hold for it as well.
  supp="$PWD/scripts/sanitize/lsan.supp"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0"
  export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
else
  BUILD_DIR="${BUILD_DIR:-build}"
  CMAKE_ARGS+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    "-DCMAKE_EXE_LINKER_FLAGS=$LINK_FLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$LINK_FLAGS"
    "-DCMAKE_MODULE_LINKER_FLAGS=$LINK_FLAGS")
fi

if [ "$PAGE_TESTS" = 0 ]; then CMAKE_ARGS+=(-DKL_SKIP_PAGE_TESTS=ON); else CMAKE_ARGS+=(-DKL_SKIP_PAGE_TESTS=OFF); fi
if [ "$DO_BUILD" = 1 ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "${CMAKE_ARGS[@]}"
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi
if [ "$DO_TESTS" = 0 ]; then exit 0; fi

# QML is checked by qmllint as part of the build's checks.
if [ "$SANITIZE" = 0 ] && [ -x /usr/lib/qt6/bin/qmllint ]; then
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
# Every test must pass on its first run: a flaky test shows instead of hiding behind a retry.
run_isolated ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 300

# The Windows host, cross-built and run under Wine, when its script is present.
if [ "$SANITIZE" = 0 ] && [ -f scripts/win_test.sh ]; then
  bash scripts/win_test.sh
fi
