/*
 * Defines the repository providers and, built on them, the batch id mapper providers. A read of a
 * repository goes to sqlCacheProvider, picks one field of the cache through a member pointer and
 * returns it under the type readers hold. A mapper read goes through its repository provider, so
 * both kinds need databaseProvider to have been read first. The definitions keep only names,
 * member pointers and addresses; the cache is looked up when a container reads a provider.
 */
#include "Providers/repos/repo_providers.h"

#include "Providers/repos/database_provider.h"
#include "Providers/repos/mapper_factory.h"

namespace kl {

namespace {

// The repository field of the cache the container knows, under the type readers hold.
template <class Interface, class Field>
Provider<Interface> repoProvider(const char* name, Field SqlCache::*field) {
    // The name is copied into a std::string that the lambda owns, as the error message may be
    // built long after this call returns. "brandRepo" gives the provider name "brandRepoProvider"
    // and the message "SqlCache.brandRepo was read before SqlCache.init".
    const std::string fieldName = name;
    return Provider<Interface>(std::string(name) + "Provider", [field, fieldName](Ref& ref) {
        // Reads the bare cache, not databaseProvider, so asking for a repository never initialises
        // anything by itself. Going through the container instead of SqlCache::instance() lets an
        // override of sqlCacheProvider take effect here.
        std::shared_ptr<SqlCache> cache = ref.read(sqlCacheProvider);
        // Field is a shared_ptr type that must convert to shared_ptr<Interface>, so a mismatched
        // pair fails to compile. The converted pointer shares ownership with the cache's field,
        // and an empty field stays empty.
        std::shared_ptr<Interface> repo = (*cache).*field;
        // Failing here names the repository at fault, where a null pointer would only crash later
        // in some reader.
        if (!repo)
            throw sql::SqlError(sql::SqlError::Kind::usage,
                                QStringLiteral("SqlCache.%1 was read before SqlCache.init")
                                    .arg(QString::fromStdString(fieldName)));
        return repo;
    });
}

} // namespace

Provider<BrandRepository> brandRepoProvider =
    repoProvider<BrandRepository>("brandRepo", &SqlCache::brandRepo);
Provider<DriftChannelNameRepo> channelNameRepoProvider =
    repoProvider<DriftChannelNameRepo>("channelNameRepo", &SqlCache::channelNameRepo);
Provider<EffectPresetRepository> effectPresetRepoProvider =
    repoProvider<EffectPresetRepository>("effectPresetRepo", &SqlCache::effectPresetRepo);
Provider<EffectRepository> effectRepoProvider =
    repoProvider<EffectRepository>("effectRepo", &SqlCache::effectRepo);
Provider<EffectsPanelItemRepository> effectsPanelItemRepoProvider =
    repoProvider<EffectsPanelItemRepository>("effectsPanelItemRepo",
                                             &SqlCache::effectsPanelItemRepo);
Provider<EffectsPanelRepository> effectsPanelRepoProvider =
    repoProvider<EffectsPanelRepository>("effectsPanelRepo", &SqlCache::effectsPanelRepo);
Provider<FixtureGroupRepository> fixtureGroupRepoProvider =
    repoProvider<FixtureGroupRepository>("fixtureGroupRepo", &SqlCache::fixtureGroupRepo);
Provider<FixtureProfileRepository> fixtureProfileRepoProvider =
    repoProvider<FixtureProfileRepository>("fixtureProfileRepo", &SqlCache::fixtureProfileRepo);
Provider<FixtureRepository> fixtureRepoProvider =
    repoProvider<FixtureRepository>("fixtureRepo", &SqlCache::fixtureRepo);
Provider<PanelItemPresetRepository> panelItemPresetRepoProvider =
    repoProvider<PanelItemPresetRepository>("panelItemPresetRepo", &SqlCache::panelItemPresetRepo);
Provider<PatchRepository> patchRepoProvider =
    repoProvider<PatchRepository>("patchRepo", &SqlCache::patchRepo);
Provider<PlaybackFileRepository> playbackFileRepoProvider =
    repoProvider<PlaybackFileRepository>("playbackFileRepo", &SqlCache::playbackFileRepo);
Provider<QueuePlaybackPanelItemRepository> queuePlaybackPanelItemRepoProvider =
    repoProvider<QueuePlaybackPanelItemRepository>("queuePlaybackPanelItemRepo",
                                                   &SqlCache::queuePlaybackPanelItemRepo);
Provider<QueuePlaybackPanelRepository> queuePlaybackPanelRepoProvider =
    repoProvider<QueuePlaybackPanelRepository>("queuePlaybackPanelRepo",
                                               &SqlCache::queuePlaybackPanelRepo);
Provider<ShowRepository> showRepoProvider =
    repoProvider<ShowRepository>("showRepo", &SqlCache::showRepo);
Provider<TimelineFrameRepository> timelineFrameRepoProvider =
    repoProvider<TimelineFrameRepository>("timelineFrameRepo", &SqlCache::timelineFrameRepo);
Provider<TimelineRowRepository> timelineRowRepoProvider =
    repoProvider<TimelineRowRepository>("timelineRowRepo", &SqlCache::timelineRowRepo);
// This repository and channelNameRepo are the two without a batch id mapper below.
Provider<DriftMutationRepo> mutationRepoProvider =
    repoProvider<DriftMutationRepo>("mutationRepo", &SqlCache::mutationRepo);

// Pastes the entity into both names: KL_BATCH_MAPPER(brand, BrandRepository) defines
// brandBatchIdMapperProvider from brandRepoProvider. The local-to-server lookup goes first; both
// lookups have the same signature, so swapping them would compile and map ids in the wrong
// direction. createBatch keeps the address of the repository provider, which therefore has to be a
// long-lived object such as the globals above.
#define KL_BATCH_MAPPER(entity, Repo)                                                              \
    Provider<IdMapper> entity##BatchIdMapperProvider = MapperFactory::createBatch(                 \
        entity##RepoProvider, &Repo::mapLocalToServerIds, &Repo::mapServerToLocalIds);

// The first argument has to match the prefix of a repository provider exactly. A new entity also
// needs its extern line in the header before other files can use it.
KL_BATCH_MAPPER(brand, BrandRepository)
KL_BATCH_MAPPER(effect, EffectRepository)
KL_BATCH_MAPPER(effectPreset, EffectPresetRepository)
KL_BATCH_MAPPER(effectsPanel, EffectsPanelRepository)
KL_BATCH_MAPPER(effectsPanelItem, EffectsPanelItemRepository)
KL_BATCH_MAPPER(fixture, FixtureRepository)
KL_BATCH_MAPPER(fixtureGroup, FixtureGroupRepository)
KL_BATCH_MAPPER(fixtureProfile, FixtureProfileRepository)
KL_BATCH_MAPPER(panelItemPreset, PanelItemPresetRepository)
KL_BATCH_MAPPER(patch, PatchRepository)
KL_BATCH_MAPPER(playbackFile, PlaybackFileRepository)
KL_BATCH_MAPPER(queuePlaybackPanel, QueuePlaybackPanelRepository)
KL_BATCH_MAPPER(queuePlaybackPanelItem, QueuePlaybackPanelItemRepository)
KL_BATCH_MAPPER(show, ShowRepository)
KL_BATCH_MAPPER(timelineFrame, TimelineFrameRepository)
KL_BATCH_MAPPER(timelineRow, TimelineRowRepository)

#undef KL_BATCH_MAPPER

} // namespace kl
