// Repositories: the ingest of a 20,000-row download (patches, fixture profiles, fixtures,
// shows, timeline rows, timeline frames) into an empty database, phase by phase with the
// batch lookups between phases as the download does it; and single user edits, each an
// upsert with its outbox record in one transaction.
//
// Targets: the whole ingest under 2 s; one user edit under 1 ms.
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

void ingestDownload(SqlCache& c, const IdMap& effects) {
    const auto t = DateTime::utc(2024, 5, 1, 12);
    std::vector<PatchSnapshot> patches;
    for (int i = 0; i < kPatches; ++i)
        patches.push_back({.serverId = 1 + i,
                           .name = QStringLiteral("Patch %1").arg(i),
                           .createdById = QStringLiteral("user"),
                           .createdOn = t,
                           .updatedOn = t});
    wait(c.patchRepo->upsertManyFromServer(patches));
    const IdMap patchIds = wait(c.patchRepo->mapServerToLocalIds(ids(1, kPatches)));

    std::vector<FixtureProfileSnapshot> profiles;
    for (int i = 0; i < kProfiles; ++i)
        profiles.push_back(
            {.serverId = 100000 + i,
             .channelsJson = QStringLiteral("[{\"name\":\"Dimmer\",\"DMXAddress\":1}]"),
             .colorMode = QStringLiteral("rgb"),
             .isTemplate = true,
             .name = QStringLiteral("Profile %1").arg(i),
             .updatedOn = t});
    wait(c.fixtureProfileRepo->upsertManyFromServer(profiles));
    const IdMap profileIds =
        wait(c.fixtureProfileRepo->mapServerToLocalIds(ids(100000, kProfiles)));

    std::vector<FixtureSnapshot> fixtures;
    for (int i = 0; i < kFixtures; ++i)
        fixtures.push_back({.serverId = 200000 + i,
                            .name = QStringLiteral("Fixture %1").arg(i),
                            .createdOn = t,
                            .activeProfileId = profileIds.at(100000 + i % kProfiles),
                            .createdById = QStringLiteral("user"),
                            .startingDmxAddress = 1 + (i * 4) % 512,
                            .patchId = patchIds.at(1 + i % kPatches),
                            .universe = i / 128,
                            .deviceMac = QStringLiteral("AA:BB:CC:DD:EE:FF"),
                            .updatedOn = t});
    wait(c.fixtureRepo->upsertManyFromServer(fixtures));

    std::vector<ShowSnapshot> shows;
    for (int i = 0; i < kShows; ++i)
        shows.push_back({.serverId = 300000 + i,
                         .name = QStringLiteral("Show %1").arg(i),
                         .patchLocalId = patchIds.at(1 + i % kPatches),
                         .createdOn = t});
    wait(c.showRepo->upsertManyFromServer(shows));
    const IdMap showIds = wait(c.showRepo->mapServerToLocalIds(ids(300000, kShows)));

    std::vector<TimelineRowSnapshot> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back({.serverId = 400000 + i,
                        .showLocalId = showIds.at(300000 + i % kShows),
                        .layoutIndex = i / kShows,
                        .name = QStringLiteral("Row %1").arg(i)});
    wait(c.timelineRowRepo->upsertManyFromServer(rows));
    const IdMap rowIds = wait(c.timelineRowRepo->mapServerToLocalIds(ids(400000, kRows)));

    std::vector<TimelineFrameSnapshot> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back({.serverId = 500000 + i,
                          .effectLocalId = effects.begin()->second + i % kEffects,
                          .timelineRowLocalId = rowIds.at(400000 + i % kRows),
                          .layoutIndex = i / kRows,
                          .duration = 1000,
                          .updatedOn = t});
    wait(c.timelineFrameRepo->upsertManyFromServer(frames));
}

void BM_IngestDownload20k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto cache = freshCache(dir);
        std::vector<EffectSnapshot> effects;
        for (int i = 0; i < kEffects; ++i)
            effects.push_back(
                {.serverId = 900000 + i, .name = QString::number(i), .type = "color"});
        wait(cache->effectRepo->upsertManyFromServer(effects));
        const IdMap effectIds = wait(cache->effectRepo->mapServerToLocalIds(ids(900000, kEffects)));
        state.ResumeTiming();

        ingestDownload(*cache, effectIds);

        state.PauseTiming();
        if (wait(cache->db().customSelect(
                     QStringLiteral("SELECT COUNT(*) FROM drift_timeline_frames")))
                .rows.at(0)
                .at(0) != sql::SqlValue(qint64(kFrames)))
            state.SkipWithError("the download was not stored whole");
        wait(cache->db().close());
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() *
                            (kPatches + kProfiles + kFixtures + kShows + kRows + kFrames));
}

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
    int n = 0;
    for (auto _ : state) {
        const int id = fixtures[n % fixtures.size()];
        FixtureSnapshot edit{.localId = id,
                             .name = QStringLiteral("Edit %1").arg(n),
                             .startingDmxAddress = 1 + n % 512,
                             .patchId = patch,
                             .updatedOn = DateTime::nowUtc()};
        wait(cache->fixtureRepo->upsert(edit, WriteSource::user, QStringLiteral("user")));
        ++n;
    }
    // Every fixture is uploaded: its edits coalesce into one pending update.
    if (wait(cache->mutationRepo->countPending()) != int(std::min<std::size_t>(n, fixtures.size())))
        state.SkipWithError("unexpected outbox contents");
    wait(cache->db().close());
}

} // namespace

BENCHMARK(BM_IngestDownload20k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserEditWithOutboxRecord)->Unit(benchmark::kMicrosecond)->Iterations(1000);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
