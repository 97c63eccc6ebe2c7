#!/usr/bin/env bash
# Runs every benchmark program, each in a network namespace of its own (only loopback), once
# on all cores and once pinned to three, over interleaved rounds, and prints one line per
# figure: its ratio's median and spread against its target.
set -euo pipefail
cd "$(dirname "$0")/.."

ROUNDS=3
FILTER=""
DO_BUILD=1
DO_RUN=1
MARKDOWN=0
SIDES="unpinned pinned"
usage() {
  cat <<'USAGE'
usage: scripts/bench.sh [--rounds N] [--filter REGEX] [--pinned-only] [--no-build] [--report]
                        [--markdown] [--help]

Builds the benchmarks (Release, in $BUILD_DIR, default build-bench/), then runs every
bench/bench_* program in a network namespace of its own, unpinned and pinned to cores 0-2
(taskset), for N interleaved rounds (default 3). Prints one line per figure: program, case,
pinning, the median ratio with its spread (min-max), the target and whether the median meets
it. The JSON of every run is kept in $BUILD_DIR/bench-results/.

  --rounds N      rounds of every program on both sides (default 3)
  --filter REGEX  only the programs whose name matches (for example "network|startup"); their
                  earlier results are replaced and the other programs' kept
  --pinned-only   run the pinned side only (the unpinned figures of the last run are kept)
  --no-build      run an existing build
  --report        build and run nothing: print the figures of the last run's results
  --markdown      print the figures that have a target as a Markdown table (bench/RESULTS.md's)
  --help          print this and exit

Environment: BUILD_DIR (build folder), JOBS (compile jobs), CORES (the three cores of the pinned
side, default 0-2).
USAGE
}

while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --rounds) ROUNDS="${2:?--rounds needs a number}"; shift ;;
    --filter) FILTER="${2:?--filter needs a pattern}"; shift ;;
    --pinned-only) SIDES="pinned" ;;
    --no-build) DO_BUILD=0 ;;
    --report) DO_BUILD=0; DO_RUN=0 ;;
    --markdown) MARKDOWN=1 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
case "$ROUNDS" in ''|*[!0-9]*) echo "--rounds: not a number: $ROUNDS" >&2; exit 2 ;; esac

BUILD_DIR="${BUILD_DIR:-build-bench}"
CORES="${CORES:-0-2}"
if [ "$DO_BUILD" = 1 ]; then
  bash scripts/deps.sh
  CMAKE_ARGS=(-DCMAKE_BUILD_TYPE=Release -DKELVORA_BUILD_BENCH=ON)
  if command -v ccache >/dev/null 2>&1; then
    CMAKE_ARGS+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja "${CMAKE_ARGS[@]}"
  cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target all
fi

OUT="$BUILD_DIR/bench-results"
if [ "$DO_RUN" = 1 ]; then
  # A run of every program starts afresh; a --filter run replaces only its programs' results.
  if [ -z "$FILTER" ] && [ "$SIDES" != pinned ]; then rm -rf "$OUT"; fi
  mkdir -p "$OUT"
  # bench_bare_quick_window is no benchmark: it is the bare toolkit window bench_startup starts.
  mapfile -t PROGRAMS < <(find "$BUILD_DIR/bench" -maxdepth 1 -type f -name 'bench_*' -perm -u+x \
    ! -name bench_bare_quick_window | sort | grep -E -- "${FILTER:-.}" || true)
  if [ "${#PROGRAMS[@]}" = 0 ]; then
    echo "no benchmark programs in $BUILD_DIR/bench (match: ${FILTER:-any})" >&2
    exit 1
  fi
  for prog in "${PROGRAMS[@]}"; do
    for side in $SIDES; do rm -f "$OUT/$(basename "$prog").$side".*; done
  done

  # The page and start-up benchmarks draw offscreen or on an Xvfb of their own.
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
  isolated() {
    if unshare -n true 2>/dev/null; then
      unshare -n sh -c 'ip link set lo up 2>/dev/null || true; exec "$@"' sh "$@"
    else
      echo "bench.sh: cannot make a network namespace (needs root or user namespaces)" >&2
      return 1
    fi
  }

  PIN=()
  if command -v taskset >/dev/null 2>&1 && [ "$(nproc)" -gt 3 ]; then PIN=(taskset -c "$CORES"); fi

  for round in $(seq 1 "$ROUNDS"); do
    for prog in "${PROGRAMS[@]}"; do
      name="$(basename "$prog")"
      for side in $SIDES; do
        if [ "$side" = pinned ] && [ "${#PIN[@]}" = 0 ]; then continue; fi
        json="$OUT/$name.$side.$round.json"
        echo "round $round/$ROUNDS: $name ($side)" >&2
        cmd=("$prog" --benchmark_format=console "--benchmark_out=$json" --benchmark_out_format=json)
        if [ "$side" = pinned ]; then cmd=("${PIN[@]}" "${cmd[@]}"); fi
        if ! isolated "${cmd[@]}" >"$OUT/$name.$side.$round.log" 2>&1; then
          echo "  failed; its output is in $OUT/$name.$side.$round.log" >&2
        fi
      done
    done
  done

  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)," \
    "$ROUNDS rounds; pinned: ${PIN[*]:-not run (3 cores or fewer)};" \
    "programs: ${FILTER:-all}" >>"$OUT/header.txt"
fi

if [ ! -d "$OUT" ]; then
  echo "no results in $OUT: run the benchmarks first" >&2
  exit 1
fi
cat "$OUT/header.txt" 2>/dev/null || true
python3 - "$OUT" "$MARKDOWN" <<'PY'
import glob, json, os, re, statistics, sys

out, markdown = sys.argv[1], sys.argv[2] == "1"
# (program, case, side, counter) -> the figure over the rounds; the target seen beside it.
figures, targets = {}, {}
for path in sorted(glob.glob(os.path.join(out, "*.json"))):
    program, side, _round, _ = os.path.basename(path).rsplit(".", 3)
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate":
            continue
        case = b.get("run_name") or b.get("name", "?")
        # The fixed iteration count and timer kind say nothing a reader compares.
        case = re.sub(r"/(iterations:\d+|manual_time|real_time|process_time)", "", case)
        counters = {k: float(v) for k, v in b.items()
                    if isinstance(v, (int, float)) and not isinstance(v, bool)}
        # A case's own time, where it has a target, is named with its unit.
        unit = b.get("time_unit", "ns")
        for t in ("real_time", "cpu_time"):
            for suffix in ("_at_most", "_at_least", ""):
                if t + suffix in counters:
                    counters[f"{t}_{unit}{suffix}"] = counters.pop(t + suffix)
        for key, value in counters.items():
            if key.endswith(("_at_most", "_at_least")):
                continue
            # A figure with a target beside it ("<figure>_at_most", "<figure>_at_least"), and
            # every ratio ("ratio", "cpu_ratio", "x_vs_y" and the like) whether it has one or not.
            bound = None
            if key + "_at_most" in counters:
                bound = ("<=", counters[key + "_at_most"])
            elif key + "_at_least" in counters:
                bound = (">=", counters[key + "_at_least"])
            elif not (key == "ratio" or key.endswith("_ratio") or "_vs_" in key):
                continue
            k = (program.removeprefix("bench_"), case.removeprefix("BM_"), side, key)
            figures.setdefault(k, []).append(value)
            if bound:
                targets[k] = bound

if not figures:
    print("no ratio figures were reported; see the logs in " + out)
    sys.exit(1)
def spread(values):
    return statistics.median(values), min(values), max(values)

def num(v):
    return f"{v:,.0f}" if abs(v) >= 100 else f"{v:.2f}"

if markdown:
    # One row a figure that has a target: its median (spread) on all cores and pinned to three.
    print("| benchmark | figure | target | all cores | three cores |")
    print("|---|---|---|---|---|")
    rows = sorted({(p, c, k) for (p, c, s, k) in figures if (p, c, s, k) in targets})
    for p, c, k in rows:
        cells, bound = [], None
        for side in ("unpinned", "pinned"):
            values = figures.get((p, c, side, k))
            if not values:
                cells.append("not run")
                continue
            bound = targets.get((p, c, side, k), bound)
            m, lo, hi = spread(values)
            op, t = targets[(p, c, side, k)]
            met = m <= t if op == "<=" else m >= t
            cells.append(f"{num(m)} ({num(lo)}–{num(hi)}){'' if met else ', **not met**'}")
        op, t = bound
        print(f"| `{p}` `{c}` | {k} | {'≤' if op == '<=' else '≥'} {t:g} | {cells[0]} | {cells[1]} |")
    sys.exit(0)

width = max(len(f"{p} {c} [{s}] {k}") for p, c, s, k in figures)
for k in sorted(figures):
    values = figures[k]
    median = statistics.median(values)
    label = f"{k[0]} {k[1]} [{k[2]}] {k[3]}"
    line = f"{label:<{width}}  {median:7.3f} ({min(values):.3f}-{max(values):.3f}, n={len(values)})"
    if k in targets:
        op, t = targets[k]
        met = median <= t if op == "<=" else median >= t
        line += f"  target {op} {t:g}  {'met' if met else 'NOT MET'}"
    print(line)
PY
