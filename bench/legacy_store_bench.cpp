// The one-time migration of the older box store: 20 patches, 2,000 fixtures and 200 shows
// with 2,000 timeline rows and 20,000 frames (on 2,000 effects), with one pending offline
// edit so that the whole set is imported. Each iteration migrates the set into a fresh
// database; its baseline inserts the same rows straight on the SQLite C API (one prepared
// statement per table, one transaction) into a fresh database of the same schema: the
// entities, and the map from each legacy id to its new row that the migration leaves for the
// first download (the run fails when the two maps differ in size).
//
// Target: the migration at most 1.2x the plain import.
#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_import.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "bench_ratio.h"
#include "raw_sqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace kl;
namespace L = kl::legacy;

namespace {

constexpr int kPatches = 20;
constexpr int kFixtures = 2000;
constexpr int kShows = 200;
constexpr int kRowsPerShow = 10;
constexpr int kFramesPerRow = 10;
constexpr int kEffects = 2000;

BoxValue rec(int type, std::vector<std::pair<int, BoxValue>> fields) {
    BoxValue r = L::emptyRecord(type);
    for (auto& [i, v] : fields)
        r.items[std::size_t(i)] = std::move(v);
    return r;
}

BoxValue refs(const char* box, quint32 first, int count) {
    std::vector<BoxKey> keys;
    for (int k = 0; k < count; ++k)
        keys.emplace_back(first + quint32(k));
    return BoxValue::refList(QString::fromLatin1(box).toLower(), std::move(keys));
}

void writeLegacySet(const QString& folder) {
    L::registerRecordCodec();
    std::map<int, std::vector<std::pair<BoxKey, BoxValue>>> boxes;
    const auto I = [](qint64 v) { return BoxValue::integer(v); };
    const auto T = [](const QString& s) { return BoxValue::text(s); };
    for (int p = 0; p < kPatches; ++p)
        boxes[L::patchType].emplace_back(
            BoxKey(quint32(p)),
            rec(L::patchType, {{L::patch::id, I(1 + p)},
                               {L::patch::name, T(QStringLiteral("Patch %1").arg(p))}}));
    for (int f = 0; f < kFixtures; ++f)
        boxes[L::fixtureType].emplace_back(
            BoxKey(quint32(f)),
            rec(L::fixtureType, {{L::fixture::id, I(10000 + f)},
                                 {L::fixture::name, T(QStringLiteral("Fixture %1").arg(f))},
                                 {L::fixture::brandName, T(QStringLiteral("Brand %1").arg(f % 10))},
                                 {L::fixture::patchId, I(1 + f % kPatches)},
                                 {L::fixture::universe, I(f / 512)},
                                 {L::fixture::startingDmxAddress, I(1 + f % 512)}}));
    for (int e = 0; e < kEffects; ++e)
        boxes[L::effectType].emplace_back(
            BoxKey(quint32(e)),
            rec(L::effectType, {{L::effect::id, I(50000 + e)},
                                {L::effect::name, T(QStringLiteral("E%1").arg(e))},
                                {L::effect::type, T(QStringLiteral("color"))},
                                {L::effect::duration, I(1000)}}));
    quint32 row = 0, frame = 0;
    for (int s = 0; s < kShows; ++s) {
        boxes[L::showType].emplace_back(
            BoxKey(quint32(s)),
            rec(L::showType, {{L::show::id, I(20000 + s)},
                              {L::show::name, T(QStringLiteral("Show %1").arg(s))},
                              {L::show::patchId, I(1 + s % kPatches)},
                              {L::show::timelineRows, refs("timelineRows", row, kRowsPerShow)},
                              {L::show::playbackRate, BoxValue::real(1)}}));
        for (int r = 0; r < kRowsPerShow; ++r, ++row) {
            boxes[L::timelineRowType].emplace_back(
                BoxKey(row),
                rec(L::timelineRowType,
                    {{L::timelineRow::id, I(30000 + row)},
                     {L::timelineRow::name, T(QStringLiteral("Row %1").arg(r))},
                     {L::timelineRow::fixtureId, I(10000 + row % kFixtures)},
                     {L::timelineRow::frames, refs("timelineFrames", frame, kFramesPerRow)},
                     {L::timelineRow::layoutIndex, I(r)}}));
            for (int k = 0; k < kFramesPerRow; ++k, ++frame)
                boxes[L::timelineFrameType].emplace_back(
                    BoxKey(frame), rec(L::timelineFrameType,
                                       {{L::timelineFrame::id, I(100000 + frame)},
                                        {L::timelineFrame::name, T(QStringLiteral("F%1").arg(k))},
                                        {L::timelineFrame::effectId, I(50000 + frame % kEffects)},
                                        {L::timelineFrame::layoutIndex, I(k)},
                                        {L::timelineFrame::duration, I(500)}}));
        }
    }
    boxes[L::mutationType].emplace_back(
        BoxKey(0u), rec(L::mutationType, {{L::mutation::operationName, T(QStringLiteral("show"))},
                                          {L::mutation::data,
                                           BoxValue::map({{T(QStringLiteral("id")), I(20000)}})}}));
    CacheBoxStore store(folder);
    for (auto& [type, entries] : boxes)
        store.openBox(L::boxNameOf(type), CacheBoxStore::Mode::readWrite)->putAll(entries);
    store.closeAll();
}

template <class T> T wait(QFuture<T> f) {
    f.waitForFinished();
    if constexpr (!std::is_void_v<T>) return f.result();
}

std::unique_ptr<SqlCache> freshCache(const QString& path) {
    registerRepositories();
    auto cache = std::make_unique<SqlCache>(DatabaseOptions{.path = path});
    cache->init();
    wait(cache->db().customSelect(QStringLiteral("SELECT 1")));
    return cache;
}

void exec(sqlite3* db, const char* sql, benchmark::State& state) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError(sqlite3_errmsg(db));
}

// The same rows on the C API: brands, patches, fixtures, effects, shows, rows, frames.
klbench::Span rawImport(benchmark::State& state, qint64& mapped) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelvora.db"));
    std::vector<QByteArray> pragmas;
    {
        auto cache = freshCache(path);
        pragmas = klbench::connectionPragmas(cache->db());
        wait(cache->db().close());
    }
    sqlite3* db = klbench::openRaw(path, pragmas);
    const klbench::Span span = klbench::measure([&] {
        exec(db, "BEGIN", state);
        const auto run = [&](const char* sql, int n,
                             const std::function<void(sqlite3_stmt*, int)>& bind) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                return;
            }
            for (int i = 0; i < n; ++i) {
                bind(st, i);
                if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        };
        const auto text = [](sqlite3_stmt* st, int col, const QString& s) {
            const QByteArray u = s.toUtf8();
            sqlite3_bind_text(st, col, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        };
        run("INSERT INTO drift_brands (local_id, name) VALUES (?, ?)", 10,
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                text(st, 2, QStringLiteral("Brand %1").arg(i));
            });
        run("INSERT INTO drift_patches (local_id, server_id, name) VALUES (?, ?, ?)", kPatches,
            [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                sqlite3_bind_int64(st, 2, 1 + i);
                text(st, 3, QStringLiteral("Patch %1").arg(i));
            });
        run("INSERT INTO drift_fixtures (local_id, server_id, name, brand_id, patch_id, universe, "
            "starting_dmx_address) VALUES (?, ?, ?, ?, ?, ?, ?)",
            kFixtures, [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                sqlite3_bind_int64(st, 2, 10000 + i);
                text(st, 3, QStringLiteral("Fixture %1").arg(i));
                sqlite3_bind_int64(st, 4, 1 + i % 10);
                sqlite3_bind_int64(st, 5, 1 + i % kPatches);
                sqlite3_bind_int64(st, 6, i / 512);
                sqlite3_bind_int64(st, 7, 1 + i % 512);
            });
        run("INSERT INTO drift_effects (local_id, server_id, name, type, duration) VALUES (?, ?, "
            "?, ?, ?)",
            kEffects, [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                sqlite3_bind_int64(st, 2, 50000 + i);
                text(st, 3, QStringLiteral("E%1").arg(i));
                text(st, 4, QStringLiteral("color"));
                sqlite3_bind_int64(st, 5, 1000);
            });
        run("INSERT INTO drift_shows (local_id, server_id, name, patch_local_id, playback_rate) "
            "VALUES (?, ?, ?, ?, 1.0)",
            kShows, [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                sqlite3_bind_int64(st, 2, 20000 + i);
                text(st, 3, QStringLiteral("Show %1").arg(i));
                sqlite3_bind_int64(st, 4, 1 + i % kPatches);
            });
        const int rows = kShows * kRowsPerShow;
        run("INSERT INTO drift_timeline_rows (local_id, server_id, name, show_local_id, "
            "fixture_local_id, layout_index) VALUES (?, ?, ?, ?, ?, ?)",
            rows, [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                sqlite3_bind_int64(st, 2, 30000 + i);
                text(st, 3, QStringLiteral("Row %1").arg(i % kRowsPerShow));
                sqlite3_bind_int64(st, 4, 1 + i / kRowsPerShow);
                sqlite3_bind_int64(st, 5, 1 + i % kFixtures);
                sqlite3_bind_int64(st, 6, i % kRowsPerShow);
            });
        run("INSERT INTO drift_timeline_frames (local_id, server_id, name, timeline_row_local_id, "
            "effect_local_id, layout_index, duration) VALUES (?, ?, ?, ?, ?, ?, 500)",
            rows * kFramesPerRow, [&](sqlite3_stmt* st, int i) {
                sqlite3_bind_int64(st, 1, 1 + i);
                sqlite3_bind_int64(st, 2, 100000 + i);
                text(st, 3, QStringLiteral("F%1").arg(i % kFramesPerRow));
                sqlite3_bind_int64(st, 4, 1 + i / kFramesPerRow);
                sqlite3_bind_int64(st, 5, 1 + i % kEffects);
                sqlite3_bind_int64(st, 6, i % kFramesPerRow);
            });
        struct Ids {
            const char* type;
            int count;
            qint64 firstLegacyId;
        };
        for (const Ids& ids : {Ids{"patch", kPatches, 1}, Ids{"fixture", kFixtures, 10000},
                               Ids{"show", kShows, 20000}, Ids{"timeline_row", rows, 30000},
                               Ids{"effect", kEffects, 50000},
                               Ids{"timeline_frame", rows * kFramesPerRow, 100000}}) {
            run("INSERT INTO drift_hive_id_map (entity_type, hive_id, drift_local_id) VALUES (?, "
                "?, ?)",
                ids.count, [&](sqlite3_stmt* st, int i) {
                    sqlite3_bind_text(st, 1, ids.type, -1, SQLITE_STATIC);
                    sqlite3_bind_int64(st, 2, ids.firstLegacyId + i);
                    sqlite3_bind_int64(st, 3, 1 + i);
                });
        }
        exec(db, "COMMIT", state);
    });
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM drift_hive_id_map", -1, &count, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        mapped = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return span;
}

void BM_MigrateLegacySet(benchmark::State& state) {
    QTemporaryDir home;
    writeLegacySet(home.path());
    klbench::RatioMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        qint64 plainMapped = 0;
        meter.addBaseline(rawImport(state, plainMapped));
        QTemporaryDir dir;
        auto cache = freshCache(dir.filePath(QStringLiteral("kelvora.db")));
        state.ResumeTiming();
        LegacyMigrationReport r;
        meter.ours([&] { r = wait(runLegacyMigration(cache->db(), home.path(), {})); });
        state.PauseTiming();
        if (r.stats.frames != kShows * kRowsPerShow * kFramesPerRow || r.stats.failed != 0)
            state.SkipWithError("the migration did not import every frame");
        const auto mapped = wait(cache->db().customSelect(
            QStringLiteral("SELECT COUNT(*) AS n FROM drift_hive_id_map")));
        if (mapped.rows.size() != 1 ||
            sql::SqlRow(mapped, 0).integer(QStringLiteral("n")) != plainMapped)
            state.SkipWithError("the plain import does not map the ids the migration maps");
        wait(cache->db().close());
        state.ResumeTiming();
    }
    meter.report(state, 1.2);
}
BENCHMARK(BM_MigrateLegacySet)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
