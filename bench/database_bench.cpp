// Local database: 10,000 inserts in one transaction through the worker versus the same
// inserts straight on the SQLite C API, and how soon a watched query emits after a commit.
// The inserts run on the database worker while this thread waits, so their times are wall
// time; each iteration also runs the direct inserts as its baseline and the counters give
// the ratio.
//
// Targets: the worker within 1.3x of the direct inserts; re-emission under 5 ms.
#include "Controllers/Database/sql/app_database.h"
#include "bench_ratio.h"
#include "raw_sqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

using namespace kl;
using kl::sql::SqlSession;

namespace {

constexpr int kRows = 10000;

QString fixtureName(int i) {
    return QStringLiteral("Fixture %1").arg(i);
}

// A fresh database with the schema in place (opening is not what is measured).
std::unique_ptr<AppDatabase> freshDatabase(const QTemporaryDir& dir) {
    auto db = std::make_unique<AppDatabase>(DatabaseOptions{.path = dir.filePath("kelvora.db")});
    db->customSelect(QStringLiteral("SELECT 1")).waitForFinished();
    return db;
}

// The 10,000 rows straight on the C API: one prepared statement, one transaction. Yields
// the time the inserts took (opening the file is not counted).
klbench::Span directInsert(const QTemporaryDir& dir, benchmark::State& state) {
    const qint64 created = 1700000000;
    std::vector<QByteArray> pragmas;
    {
        auto db = freshDatabase(dir); // same schema, same file settings
        pragmas = klbench::connectionPragmas(*db);
    }
    sqlite3* db = klbench::openRaw(dir.filePath("kelvora.db"), pragmas);
    const double t0 = klbench::wallSeconds(), c0 = klbench::processCpuSeconds();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"drift_fixtures\" (\"name\", \"created_on\", "
                       "\"starting_dmx_address\", \"universe\", \"unique_dmx_id\", "
                       "\"device_mac\", \"shared\") VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray name = fixtureName(i).toUtf8();
        const QByteArray unique = QStringLiteral("U%1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, created);
        sqlite3_bind_int64(st, 3, 1 + (i % 512));
        sqlite3_bind_int64(st, 4, i / 512);
        sqlite3_bind_text(st, 5, unique.constData(), int(unique.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, "AA:BB:CC:DD:EE:FF", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 7, (i % 2) == 0 ? 1 : 0);
        if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    const klbench::Span span{klbench::wallSeconds() - t0, klbench::processCpuSeconds() - c0};
    sqlite3_close(db);
    return span;
}

void BM_InsertThroughWorker(benchmark::State& state) {
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000);
    klbench::RatioMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QTemporaryDir baseDir;
            meter.addBaseline(directInsert(baseDir, state));
        }
        QTemporaryDir dir;
        auto db = freshDatabase(dir);
        state.ResumeTiming();
        meter.ours([&] {
            auto f = db->transaction([created](SqlSession& s) {
                for (int i = 0; i < kRows; ++i)
                    s.insert(
                        DriftFixturesCompanion{.name = fixtureName(i),
                                               .createdOn = created,
                                               .startingDmxAddress = 1 + (i % 512),
                                               .universe = i / 512,
                                               .uniqueDmxId = QStringLiteral("U%1").arg(i),
                                               .deviceMac = QStringLiteral("AA:BB:CC:DD:EE:FF"),
                                               .shared = (i % 2) == 0});
            });
            f.waitForFinished();
        });
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    meter.report(state, 1.3);
}

void BM_InsertDirectSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.SetIterationTime(directInsert(dir, state).wall);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Time from the commit of a write (measured inside the job, right after its statement) to
// the watched query's new result arriving on this thread, and from the request to it.
void BM_WatchReemission(benchmark::State& state) {
    QTemporaryDir dir;
    auto db = freshDatabase(dir);
    db->run([](SqlSession& s) {
          for (int i = 0; i < 200; ++i)
              s.insert(DriftPatchesCompanion{.name = QStringLiteral("P%1").arg(i)});
      }).waitForFinished();
    using Clock = std::chrono::steady_clock;
    std::atomic<qint64> committedAt{0};
    std::atomic<int> emissions{0};
    auto sub = db->watchSelect<DriftPatchesTable>(Where::eq("local_id", 1))
                   .listen([&](const std::vector<DriftPatche>&) { ++emissions; });
    while (emissions.load() < 1)
        QCoreApplication::processEvents();

    double commitToEmitTotal = 0;
    for (auto _ : state) {
        const int before = emissions.load();
        const auto start = Clock::now();
        db->run([&committedAt](SqlSession& s) {
            s.update(DriftPatchesCompanion{.name = QStringLiteral("renamed")},
                     Where::eq("local_id", 2));
            committedAt = Clock::now().time_since_epoch().count();
        });
        while (emissions.load() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        commitToEmitTotal +=
            double(end.time_since_epoch().count() - committedAt.load()) / 1e6; // ns -> ms
    }
    state.counters["commit_to_emit_ms"] =
        benchmark::Counter(commitToEmitTotal / double(state.iterations()));
    klbench::atMost(state, "commit_to_emit_ms", 5);
}

} // namespace

BENCHMARK(BM_InsertThroughWorker)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_InsertDirectSqlite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_WatchReemission)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
