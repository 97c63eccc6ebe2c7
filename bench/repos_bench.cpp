// Repositories: the ingest of a 20,000-row download (patches, fixture profiles, fixtures,
// shows, timeline rows, timeline frames) into an empty database, phase by phase with the
// batch lookups between phases as the download does it; and single user edits, each an
// upsert with its outbox record in one transaction.
//
// The work runs on the database worker while this thread waits, so the times are wall time.
// Each iteration of the ingest also inserts the same rows straight on the SQLite C API (one
// prepared statement per table, one transaction) as its baseline, the two taking turns to go
// first, and the ingest's ratio is the median of the iterations' own ratios; each user edit
// is matched by the same statements on the C API in one transaction.
//
// Targets: the ingest at most 1.1x the direct insert; one user edit under 1 ms.
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/repos/snapshot_mappers.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "bench_ratio.h"
#include "raw_sqlite.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace kl;

namespace {

// 20,000 rows in all.
constexpr int kPatches = 100;
constexpr int kProfiles = 2900;
constexpr int kFixtures = 5000;
constexpr int kShows = 500;
constexpr int kRows = 4000;
constexpr int kFrames = 7500;
constexpr int kEffects = 50; // parents of the frames, written before the timer starts

template <class T> T wait(QFuture<T> f) {
    f.waitForFinished();
    if constexpr (!std::is_void_v<T>) return f.result();
}

std::unique_ptr<SqlCache> freshCache(const QTemporaryDir& dir) {
    registerRepositories();
    auto cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("kelvora.db")});
    cache->init();
    wait(cache->db().customSelect(QStringLiteral("SELECT 1")));
    return cache;
}

std::vector<std::int64_t> ids(int first, int count) {
    std::vector<std::int64_t> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = first + i;
    return out;
}

const DateTime kStamp = DateTime::utc(2024, 5, 1, 12);

std::vector<PatchSnapshot> patchSnaps() {
    std::vector<PatchSnapshot> patches;
    for (int i = 0; i < kPatches; ++i)
        patches.push_back({.serverId = 1 + i,
                           .name = QStringLiteral("Patch %1").arg(i),
                           .createdById = QStringLiteral("user"),
                           .createdOn = kStamp,
                           .updatedOn = kStamp});
    return patches;
}

std::vector<FixtureProfileSnapshot> profileSnaps() {
    std::vector<FixtureProfileSnapshot> profiles;
    for (int i = 0; i < kProfiles; ++i)
        profiles.push_back(
            {.serverId = 100000 + i,
             .channelsJson = QStringLiteral("[{\"name\":\"Dimmer\",\"DMXAddress\":1}]"),
             .colorMode = QStringLiteral("rgb"),
             .isTemplate = true,
             .name = QStringLiteral("Profile %1").arg(i),
             .updatedOn = kStamp});
    return profiles;
}

std::vector<FixtureSnapshot> fixtureSnaps(const IdMap& patchIds, const IdMap& profileIds) {
    std::vector<FixtureSnapshot> fixtures;
    for (int i = 0; i < kFixtures; ++i)
        fixtures.push_back({.serverId = 200000 + i,
                            .name = QStringLiteral("Fixture %1").arg(i),
                            .createdOn = kStamp,
                            .activeProfileId = profileIds.at(100000 + i % kProfiles),
                            .createdById = QStringLiteral("user"),
                            .startingDmxAddress = 1 + (i * 4) % 512,
                            .patchId = patchIds.at(1 + i % kPatches),
                            .universe = i / 128,
                            .deviceMac = QStringLiteral("AA:BB:CC:DD:EE:FF"),
                            .updatedOn = kStamp});
    return fixtures;
}

std::vector<ShowSnapshot> showSnaps(const IdMap& patchIds) {
    std::vector<ShowSnapshot> shows;
    for (int i = 0; i < kShows; ++i)
        shows.push_back({.serverId = 300000 + i,
                         .name = QStringLiteral("Show %1").arg(i),
                         .patchLocalId = patchIds.at(1 + i % kPatches),
                         .createdOn = kStamp});
    return shows;
}

std::vector<TimelineRowSnapshot> rowSnaps(const IdMap& showIds) {
    std::vector<TimelineRowSnapshot> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back({.serverId = 400000 + i,
                        .showLocalId = showIds.at(300000 + i % kShows),
                        .layoutIndex = i / kShows,
                        .name = QStringLiteral("Row %1").arg(i)});
    return rows;
}

std::vector<TimelineFrameSnapshot> frameSnaps(std::int64_t firstEffect, const IdMap& rowIds) {
    std::vector<TimelineFrameSnapshot> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back({.serverId = 500000 + i,
                          .effectLocalId = firstEffect + i % kEffects,
                          .timelineRowLocalId = rowIds.at(400000 + i % kRows),
                          .layoutIndex = i / kRows,
                          .duration = 1000,
                          .updatedOn = kStamp});
    return frames;
}

// ---- the baseline: the same rows straight on the C API ----

// One table's rows as bound values, in the column order of the companions.
struct RawTable {
    QByteArray insertSql;
    std::vector<std::vector<sql::SqlValue>> rows;
};

template <class Mapper, class Snap> RawTable rawTable(const std::vector<Snap>& snaps) {
    RawTable t;
    for (const auto& snap : snaps) {
        auto c = Mapper::toCompanion(snap);
        c.localId = sql::Value<qint64>::absent();
        c.serverId = qint64(*snap.serverId);
        const sql::ColumnValues values = c.columnValues();
        if (t.insertSql.isEmpty()) {
            QStringList cols, marks;
            for (const auto& [name, v] : values) {
                cols << QLatin1Char('"') + name + QLatin1Char('"');
                marks << QStringLiteral("?");
            }
            t.insertSql = (QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(decltype(c)::tableInfo().name, cols.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", "))))
                              .toUtf8();
        }
        std::vector<sql::SqlValue> row;
        for (const auto& [name, v] : values)
            row.push_back(v);
        t.rows.push_back(std::move(row));
    }
    return t;
}

IdMap predictedIds(std::int64_t firstServerId, int count) {
    IdMap m;
    for (int i = 0; i < count; ++i)
        m[firstServerId + i] = 1 + i; // a fresh table numbers its rows from 1
    return m;
}

// The six tables of the download, with the local ids a fresh database gives their rows.
std::vector<RawTable> rawDownload(std::int64_t firstEffect) {
    const IdMap patchIds = predictedIds(1, kPatches);
    const IdMap profileIds = predictedIds(100000, kProfiles);
    const IdMap showIds = predictedIds(300000, kShows);
    const IdMap rowIds = predictedIds(400000, kRows);
    std::vector<RawTable> out;
    out.push_back(rawTable<PatchDomainMapper>(patchSnaps()));
    out.push_back(rawTable<ProfileDomainMapper>(profileSnaps()));
    out.push_back(rawTable<FixtureSnapshotMapper>(fixtureSnaps(patchIds, profileIds)));
    out.push_back(rawTable<ShowDomainMapper>(showSnaps(patchIds)));
    out.push_back(rawTable<TimelineRowDomainMapper>(rowSnaps(showIds)));
    out.push_back(rawTable<TimelineFrameDomainMapper>(frameSnaps(firstEffect, rowIds)));
    return out;
}

void bindRaw(sqlite3_stmt* st, int index, const sql::SqlValue& v) {
    if (const auto* i = std::get_if<qint64>(&v))
        sqlite3_bind_int64(st, index, *i);
    else if (const auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(st, index, *d);
    else if (const auto* t = std::get_if<QString>(&v))
        sqlite3_bind_text16(st, index, t->utf16(), int(t->size() * 2), SQLITE_STATIC);
    else
        sqlite3_bind_null(st, index);
}

// The time to insert every table's rows in one transaction.
klbench::Span rawInsert(sqlite3* db, const std::vector<RawTable>& tables, benchmark::State& state) {
    const double t0 = klbench::wallSeconds(), c0 = klbench::processCpuSeconds();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& t : tables) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, t.insertSql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            return {};
        }
        for (const auto& row : t.rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
                bindRaw(st, int(i) + 1, row[i]);
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return {klbench::wallSeconds() - t0, klbench::processCpuSeconds() - c0};
}

std::vector<EffectSnapshot> effectSnaps() {
    std::vector<EffectSnapshot> effects;
    for (int i = 0; i < kEffects; ++i)
        effects.push_back({.serverId = 900000 + i, .name = QString::number(i), .type = "color"});
    return effects;
}

// The baseline of one iteration: a fresh file with the schema and the effects, then the rows.
klbench::Span rawIngest(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<QByteArray> pragmas;
    std::int64_t firstEffect = 0;
    {
        auto cache = freshCache(dir);
        wait(cache->effectRepo->upsertManyFromServer(effectSnaps()));
        firstEffect =
            wait(cache->effectRepo->mapServerToLocalIds(ids(900000, kEffects))).begin()->second;
        pragmas = klbench::connectionPragmas(cache->db());
        wait(cache->db().close());
    }
    const auto tables = rawDownload(firstEffect);
    sqlite3* db = klbench::openRaw(dir.filePath("kelvora.db"), pragmas);
    const klbench::Span span = rawInsert(db, tables, state);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM drift_timeline_frames", -1, &st, nullptr);
    if (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != kFrames)
        state.SkipWithError("the baseline did not store the download whole");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return span;
}

// The downloaded lists, built before the timer starts; their references to local ids are
// filled in phase by phase from the lookups, as the download does it.
struct Download {
    std::vector<PatchSnapshot> patches = patchSnaps();
    std::vector<FixtureProfileSnapshot> profiles = profileSnaps();
    std::vector<FixtureSnapshot> fixtures =
        fixtureSnaps(predictedIds(1, kPatches), predictedIds(100000, kProfiles));
    std::vector<ShowSnapshot> shows = showSnaps(predictedIds(1, kPatches));
    std::vector<TimelineRowSnapshot> rows = rowSnaps(predictedIds(300000, kShows));
    std::vector<TimelineFrameSnapshot> frames = frameSnaps(0, predictedIds(400000, kRows));
};

// Phase by phase, with the lookups of the local ids between phases, as the download does it.
void ingestDownload(SqlCache& c, const IdMap& effects, Download d) {
    wait(c.patchRepo->upsertManyFromServer(std::move(d.patches)));
    const IdMap patchIds = wait(c.patchRepo->mapServerToLocalIds(ids(1, kPatches)));
    wait(c.fixtureProfileRepo->upsertManyFromServer(std::move(d.profiles)));
    const IdMap profileIds =
        wait(c.fixtureProfileRepo->mapServerToLocalIds(ids(100000, kProfiles)));
    for (int i = 0; i < kFixtures; ++i) {
        d.fixtures[i].activeProfileId = profileIds.at(100000 + i % kProfiles);
        d.fixtures[i].patchId = patchIds.at(1 + i % kPatches);
    }
    wait(c.fixtureRepo->upsertManyFromServer(std::move(d.fixtures)));
    for (int i = 0; i < kShows; ++i)
        d.shows[i].patchLocalId = patchIds.at(1 + i % kPatches);
    wait(c.showRepo->upsertManyFromServer(std::move(d.shows)));
    const IdMap showIds = wait(c.showRepo->mapServerToLocalIds(ids(300000, kShows)));
    for (int i = 0; i < kRows; ++i)
        d.rows[i].showLocalId = showIds.at(300000 + i % kShows);
    wait(c.timelineRowRepo->upsertManyFromServer(std::move(d.rows)));
    const IdMap rowIds = wait(c.timelineRowRepo->mapServerToLocalIds(ids(400000, kRows)));
    for (int i = 0; i < kFrames; ++i) {
        d.frames[i].effectLocalId = effects.begin()->second + i % kEffects;
        d.frames[i].timelineRowLocalId = rowIds.at(400000 + i % kRows);
    }
    wait(c.timelineFrameRepo->upsertManyFromServer(std::move(d.frames)));
}

// The middle of the rounds' figures (the mean of the two middle ones for an even count).
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_IngestDownload20k(benchmark::State& state) {
    klbench::RatioMeter meter;
    // Each round's own ratio, of two runs a moment apart: on a shared machine a burst of other
    // work in one round would sway a ratio of the sums, where it moves the median of the
    // rounds little.
    std::vector<double> wallRatios, cpuRatios;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The two sides take turns to go first, so that neither always runs on the heels of
        // the other (its file still being written back, the caches as the other left them).
        const bool baselineFirst = round++ % 2 == 0;
        klbench::Span base;
        if (baselineFirst) base = rawIngest(state);
        QTemporaryDir dir;
        auto cache = freshCache(dir);
        wait(cache->effectRepo->upsertManyFromServer(effectSnaps()));
        const IdMap effectIds = wait(cache->effectRepo->mapServerToLocalIds(ids(900000, kEffects)));
        Download download;
        state.ResumeTiming();

        const klbench::Span ours =
            klbench::measure([&] { ingestDownload(*cache, effectIds, std::move(download)); });

        state.PauseTiming();
        if (wait(cache->db().customSelect(
                     QStringLiteral("SELECT COUNT(*) FROM drift_timeline_frames")))
                .rows.at(0)
                .at(0) != sql::SqlValue(qint64(kFrames)))
            state.SkipWithError("the download was not stored whole");
        wait(cache->db().close());
        cache.reset();
        if (!baselineFirst) base = rawIngest(state);
        meter.addBaseline(base);
        meter.addOurs(ours);
        if (base.wall > 0) wallRatios.push_back(ours.wall / base.wall);
        if (base.cpu > 0) cpuRatios.push_back(ours.cpu / base.cpu);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() *
                            (kPatches + kProfiles + kFixtures + kShows + kRows + kFrames));
    meter.report(state, 1.1);
    state.counters["ratio"] = median(wallRatios);
    state.counters["cpu_ratio"] = median(cpuRatios);
}

// The same edit on the C API: the row's update, the older pending update superseded and the
// new outbox row, in one transaction on this thread.
struct RawEdit {
    sqlite3* db = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* supersede = nullptr;
    sqlite3_stmt* queue = nullptr;
    RawEdit(const QString& path, const std::vector<QByteArray>& pragmas) {
        db = klbench::openRaw(path, pragmas);
        sqlite3_prepare_v2(db,
                           "UPDATE drift_fixtures SET name = ?, starting_dmx_address = ?, "
                           "updated_on = ? WHERE local_id = ?",
                           -1, &update, nullptr);
        sqlite3_prepare_v2(db,
                           "UPDATE drift_mutations SET superseded = 1 WHERE entity_type = "
                           "'fixture' AND operation = 'update' AND entity_local_id = ? AND "
                           "synced = 0 AND superseded = 0",
                           -1, &supersede, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO drift_mutations (entity_type, operation, entity_local_id, "
                           "entity_server_id, payload_json, user_id) VALUES ('fixture', "
                           "'update', ?, ?, ?, 'user')",
                           -1, &queue, nullptr);
    }
    ~RawEdit() {
        sqlite3_finalize(update);
        sqlite3_finalize(supersede);
        sqlite3_finalize(queue);
        sqlite3_close(db);
    }
    bool run(int id, const QByteArray& name, int address, const QByteArray& payload) {
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, address);
        sqlite3_bind_int64(update, 3, 1700000000);
        sqlite3_bind_int64(update, 4, id);
        ok = sqlite3_step(update) == SQLITE_DONE && ok;
        sqlite3_reset(update);
        sqlite3_bind_int64(supersede, 1, id);
        ok = sqlite3_step(supersede) == SQLITE_DONE && ok;
        sqlite3_reset(supersede);
        sqlite3_bind_int64(queue, 1, id);
        sqlite3_bind_int64(queue, 2, 1000 + id);
        sqlite3_bind_text(queue, 3, payload.constData(), int(payload.size()), SQLITE_STATIC);
        ok = sqlite3_step(queue) == SQLITE_DONE && ok;
        sqlite3_reset(queue);
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
};

void BM_UserEditWithOutboxRecord(benchmark::State& state) {
    QTemporaryDir dir;
    auto cache = freshCache(dir);
    wait(cache->setCurrentUserId(QStringLiteral("user")));
    const int patch =
        wait(cache->patchRepo->upsert(PatchSnapshot{.name = "P"}, WriteSource::server));
    std::vector<int> fixtures;
    for (int i = 0; i < 100; ++i) {
        const int id = wait(cache->fixtureRepo->upsert(
            FixtureSnapshot{.name = QString::number(i), .patchId = patch}, WriteSource::server));
        wait(cache->fixtureRepo->attachServerId(id, 1000 + i));
        fixtures.push_back(id);
    }
    // The baseline's own file: the same schema, rows and pragmas.
    QTemporaryDir rawDir;
    const QString rawPath = rawDir.filePath("kelvora.db");
    const auto pragmas = klbench::connectionPragmas(cache->db());
    {
        auto copy = freshCache(rawDir);
        const int p =
            wait(copy->patchRepo->upsert(PatchSnapshot{.name = "P"}, WriteSource::server));
        for (int i = 0; i < 100; ++i)
            wait(copy->fixtureRepo->upsert(
                FixtureSnapshot{.name = QString::number(i), .patchId = p}, WriteSource::server));
        wait(copy->db().close());
    }
    RawEdit raw(rawPath, pragmas);
    const QByteArray payload =
        FixtureSnapshot{.localId = 1, .name = "Edit", .patchId = patch}.toJsonText().toUtf8();
    klbench::RatioMeter meter;
    int n = 0;
    for (auto _ : state) {
        const int id = fixtures[n % fixtures.size()];
        meter.baseline(state, [&] {
            if (!raw.run(id, QByteArray("Edit ") + QByteArray::number(n), 1 + n % 512, payload))
                state.SkipWithError("the baseline edit failed");
        });
        meter.ours([&] {
            FixtureSnapshot edit{.localId = id,
                                 .name = QStringLiteral("Edit %1").arg(n),
                                 .startingDmxAddress = 1 + n % 512,
                                 .patchId = patch,
                                 .updatedOn = DateTime::nowUtc()};
            wait(cache->fixtureRepo->upsert(edit, WriteSource::user, QStringLiteral("user")));
        });
        ++n;
    }
    // Every fixture is uploaded: its edits coalesce into one pending update.
    if (wait(cache->mutationRepo->countPending()) != int(std::min<std::size_t>(n, fixtures.size())))
        state.SkipWithError("unexpected outbox contents");
    // The target is on the edit's own time: ours_ms (the edit against 1 ms) at most 1.
    meter.report(state, 0);
    state.counters["ours_vs_1ms"] = state.counters["ours_ms"].value / 1.0;
    klbench::atMost(state, "ours_vs_1ms", 1.0);
    wait(cache->db().close());
}

} // namespace

// An even number of rounds, half of them with the baseline first; the ratio is their median.
BENCHMARK(BM_IngestDownload20k)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_UserEditWithOutboxRecord)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
