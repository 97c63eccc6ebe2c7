// A process that runs the migration of a folder into a database file, for the test that kills
// it. Arguments: folder, database file, and the step at which to stop and wait to be killed
// (-1: none; 100: after the commit, before the process ends). It prints "STEP n" for each
// progress report and "DONE outcome" at the end, each line flushed at once.
#include "Controllers/Database/legacy/legacy_import.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
[[noreturn]] void waitToBeKilled() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString dbPath = QString::fromLocal8Bit(argv[2]);
    const int stopAt = std::atoi(argv[3]);
    kl::registerRepositories();
    kl::SqlCache cache(kl::DatabaseOptions{.path = dbPath});
    cache.init();
    auto f = kl::runLegacyMigration(cache.db(), folder, [stopAt](const QString&, int step) {
        std::printf("STEP %d\n", step);
        std::fflush(stdout);
        if (step == stopAt) waitToBeKilled(); // inside the open transaction
    });
    try {
        f.waitForFinished();
        const kl::LegacyMigrationReport r = f.result();
        std::printf("DONE %s\n", qPrintable(r.outcome));
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::printf("FAILED %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    if (stopAt == 100) waitToBeKilled();
    cache.db().close().waitForFinished();
    return 0;
}
