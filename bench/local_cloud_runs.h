#pragma once
// Runs a benchmark program's cases against a local cloud started for them, for the programs
// whose cases save to or read from the account. The caller makes the Qt application first.
#include "support/local_cloud.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace klbench {

// `slot` points at the running cloud while the cases run; 1 when the cloud did not start.
inline int runWithLocalCloud(int& argc, char** argv, kltest::LocalCloud*& slot) {
    kltest::LocalCloud cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "local cloud: %s\n", qPrintable(cloud.error()));
        return 1;
    }
    slot = &cloud;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    slot = nullptr;
    return 0;
}

} // namespace klbench
