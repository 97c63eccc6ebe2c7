#pragma once
// The seam between the sync's callers (first-run start-up, launch sync) and the initial
// download of the user's whole cloud data set with its ingest. initialDownloadRunnerProvider
// yields the download subsystem's InitialDownloadNotifier behind this interface; tests give
// their own runner.

#include "Providers/core/state_container.h"

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>

namespace kl {

// The outcome of one full download and ingest.
struct InitialDownloadOutcome {
    int ingested = 0;
    int failed = 0;   // rows that could not be written (bad data, a server error in a phase)
    int deferred = 0; // rows whose parents never arrived
    // Every phase's request answered and was ingested; a full sync may be recorded only then.
    bool allPhasesSucceeded = true;
};

class InitialDownloadRunner {
public:
    virtual ~InitialDownloadRunner() = default;
    // None: the download did not run or failed as a whole.
    virtual QFuture<std::optional<InitialDownloadOutcome>> downloadAll() = 0;
};

extern Provider<InitialDownloadRunner> initialDownloadRunnerProvider;

} // namespace kl
