// Patching: 500 copies of a 24-channel fixture through the fixture actions, universe after
// universe (21 copies fill one), with a watch on the patch's fixtures counting how often it
// runs again. Each call is one transaction, so the watch runs once per call, not per copy.
//
// Target: the 500 copies under 1 s.
#include "Controllers/Helpers/show_store.h"
#include "Controllers/Patch/patch_rules.h"
#include "Providers/actions/patch_actions.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_ratio.h"

using namespace kl;

namespace {

template <class T> T wait(QFuture<T> f) {
    while (!f.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if constexpr (!std::is_void_v<T>) return f.result();
}

QString channels(int n) {
    QStringList parts;
    for (int i = 1; i <= n; ++i)
        parts << QStringLiteral(R"({"name":"C%1","channelNumber":%1})").arg(i);
    return "[" + parts.join(",") + "]";
}

void BM_Patch500Copies(benchmark::State& state) {
    int argc = 0;
    static QCoreApplication* app = QCoreApplication::instance()
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, nullptr);
    (void)app;
    constexpr int kCopies = 500, kFootprint = 24;
    double reruns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        registerRepositories();
        auto cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("k.db")});
        cache->init();
        const ShowStore store = ShowStore::of(*cache);
        FixtureActionsNotifier actions(store, [] { return QStringLiteral("bench-user"); });
        const auto patch = wait(cache->patchRepo->upsert(PatchSnapshot{.name = "Venue"},
                                                         WriteSource::user, "bench-user"));
        const FixtureProfileSnapshot profile{.channelsJson = channels(kFootprint), .name = "24"};
        int runs = 0;
        auto sub = cache->fixtureRepo->watchByPatchId(patch).listen(
            [&](const std::vector<FixtureSnapshot>&) { ++runs; }, [](const sql::SqlError&) {});
        while (runs == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();

        int done = 0;
        for (int universe = 1; done < kCopies; ++universe) {
            // As many as end inside one universe, from 1.
            const int n = std::min(kUniverseChannels / kFootprint, kCopies - done);
            const FixtureSnapshot spot{
                .name = "Spot", .startingDmxAddress = 1, .patchId = patch, .universe = universe};
            done +=
                int(wait(actions.patchFixtureCopies(spot, n, QString("Acme"), kFootprint, profile))
                        .copies.size());
        }
        // Let the last commit's re-run arrive before counting.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        state.PauseTiming();
        reruns = runs - 1;
        if (done != kCopies) state.SkipWithError("not every copy was stored");
        sub.cancel();
        wait(cache->db().close());
        state.ResumeTiming();
    }
    state.counters["watch_reruns"] = reruns;
    klbench::atMost(state, "real_time", 1000);
}

} // namespace

// The copies are written on the database worker while this thread waits: wall time.
BENCHMARK(BM_Patch500Copies)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
