#include "Controllers/Database/sql/repos/repositories.h"

#include "Controllers/Database/sql/sql_cache.h"

namespace kl {

void buildRepositories(SqlCache& cache) {
    const AppDatabase& db = cache.db();
    auto outbox = std::make_shared<DriftMutationRepo>(db);
    cache.mutationRepo = outbox;
    cache.metadataRepo = std::make_shared<DriftMetadataRepo>(db);
    cache.hiveIdMapRepo = std::make_shared<HiveIdMapRepository>(db);
    cache.channelNameRepo = std::make_shared<DriftChannelNameRepo>(db);
    cache.brandRepo = std::make_shared<DriftBrandRepo>(db, outbox);
    cache.fixtureProfileRepo = std::make_shared<DriftFixtureProfileRepo>(db, outbox);
    cache.fixtureRepo = std::make_shared<DriftFixtureRepo>(db, outbox);
    cache.fixtureGroupRepo = std::make_shared<DriftFixtureGroupRepo>(db, outbox);
    cache.patchRepo = std::make_shared<DriftPatchRepo>(db, outbox);
    cache.showRepo = std::make_shared<DriftShowRepo>(db, outbox);
    cache.effectRepo = std::make_shared<DriftEffectRepo>(db, outbox);
    cache.effectPresetRepo = std::make_shared<DriftEffectPresetRepo>(db, outbox);
    cache.timelineRowRepo = std::make_shared<DriftTimelineRowRepo>(db, outbox);
    cache.timelineFrameRepo = std::make_shared<DriftTimelineFrameRepo>(db, outbox);
    cache.queuePlaybackPanelRepo = std::make_shared<DriftQueuePlaybackPanelRepo>(db, outbox);
    cache.queuePlaybackPanelItemRepo =
        std::make_shared<DriftQueuePlaybackPanelItemRepo>(db, outbox);
    cache.effectsPanelRepo = std::make_shared<DriftEffectsPanelRepo>(db, outbox);
    cache.effectsPanelItemRepo = std::make_shared<DriftEffectsPanelItemRepo>(db, outbox);
    cache.playbackFileRepo = std::make_shared<DriftPlaybackFileRepo>(db, outbox);
    cache.panelItemPresetRepo = std::make_shared<DriftPanelItemPresetRepo>(db, outbox);
}

void registerRepositories() {
    SqlCache::setRepositoryBuilder(&buildRepositories);
}

namespace {
// In the application every module is linked whole, so this runs before any SqlCache::init.
const bool g_registered = (registerRepositories(), true);
} // namespace

} // namespace kl
