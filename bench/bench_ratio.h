#pragma once
// A benchmark's own work against a plain baseline that does the same job with nothing of ours
// in the way, both run in the same process and the same iterations, so that a target reads
// as a ratio rather than a time on a shared machine. Each iteration times its baseline with
// the benchmark's timer paused, then times its own work; the counters give both means and
// their ratio, and the target it is held to.
//
//     RatioMeter meter;
//     for (auto _ : state) {
//         meter.baseline(state, [&] { plainWork(); });
//         meter.ours([&] { ourWork(); });
//     }
//     meter.report(state, 1.3);

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace klbench {

// A figure's target, as a counter beside it: "<figure>_at_most" or "<figure>_at_least".
// scripts/bench.sh prints every figure that has one against it.
inline void atMost(benchmark::State& state, const std::string& figure, double limit) {
    state.counters[figure + "_at_most"] = limit;
}
inline void atLeast(benchmark::State& state, const std::string& figure, double floor) {
    state.counters[figure + "_at_least"] = floor;
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CPU time of the whole process (every thread: the database worker's too).
inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Wall and process CPU time of one piece of work.
struct Span {
    double wall = 0;
    double cpu = 0;
};
template <class F> Span rawMeasure(F&& f) {
    const double w0 = wallSeconds(), c0 = processCpuSeconds();
    f();
    return {wallSeconds() - w0, processCpuSeconds() - c0};
}

// What reading the clocks around nothing costs (the process CPU clock is a system call): the
// least of many empty spans. Over work of a few microseconds it is a share of each side, which
// would pull every ratio toward 1, so each span is given without it.
inline Span clockOverhead() {
    static const Span overhead = [] {
        Span least{1, 1};
        for (int i = 0; i < 2000; ++i) {
            const Span s = rawMeasure([] {});
            least.wall = std::min(least.wall, s.wall);
            least.cpu = std::min(least.cpu, s.cpu);
        }
        return least;
    }();
    return overhead;
}

template <class F> Span measure(F&& f) {
    const Span overhead = clockOverhead();
    const Span s = rawMeasure(f);
    return {std::max(0.0, s.wall - overhead.wall), std::max(0.0, s.cpu - overhead.cpu)};
}

// CPU time of the calling thread only.
inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class RatioMeter {
public:
    // Runs the baseline outside the benchmark's own time.
    template <class F> void baseline(benchmark::State& state, F&& f) {
        state.PauseTiming();
        addBaseline(measure(f));
        state.ResumeTiming();
    }
    // Runs our work inside the benchmark's time (and times it for the ratio).
    template <class F> void ours(F&& f) { addOurs(measure(f)); }
    void addBaseline(Span s) {
        _base += s.wall;
        _baseCpu += s.cpu;
    }
    void addOurs(Span s) {
        _ours += s.wall;
        _oursCpu += s.cpu;
    }

    double ratio() const { return _base > 0 ? _ours / _base : 0; }

    // baseline_ms and ours_ms (wall) per iteration, ratio = ours / baseline, cpu_ratio the
    // same over the process's CPU time (less swayed by a busy machine's scheduling), and the
    // ratio's target when there is one (0: the ratio is only a figure to read).
    void report(benchmark::State& state, double target) const {
        const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
        state.counters["baseline_ms"] = _base / n * 1e3;
        state.counters["ours_ms"] = _ours / n * 1e3;
        state.counters["ratio"] = ratio();
        state.counters["cpu_ratio"] = _baseCpu > 0 ? _oursCpu / _baseCpu : 0;
        if (target > 0) atMost(state, "ratio", target);
    }

private:
    double _base = 0, _baseCpu = 0;
    double _ours = 0, _oursCpu = 0;
};

// Runs `command` (a case of this program in a fresh process, so its memory and start are its
// own) and takes every "figure KEY VALUE" line it prints as a counter; its other output (log
// lines) is passed over. False, with the benchmark marked skipped, when it cannot be run,
// fails, or prints no figure.
inline bool figuresOfChild(benchmark::State& state, const std::string& command) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        state.SkipWithError("cannot run the case");
        return false;
    }
    char line[512], key[128];
    double value;
    int seen = 0;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "figure %127s %lf", key, &value) == 2) {
            state.counters[key] = value;
            ++seen;
        }
    if (::pclose(p) != 0 || seen == 0) {
        state.SkipWithError("the case failed (see its output)");
        return false;
    }
    return true;
}

} // namespace klbench
