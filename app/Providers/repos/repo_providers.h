#pragma once
// One provider per repository, typed by the repository's interface; each yields the one
// instance SqlCache built (reading one before SqlCache::init fails with a usage error). They
// are never disposed and never change. Beside them the batch id mappers of the download's
// ingest.
//
//   std::shared_ptr<PatchRepository> patches = container.read(patchRepoProvider);

#include "Controllers/Database/mappers/id_mapper.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Providers/core/state_container.h"

namespace kl {

extern Provider<BrandRepository> brandRepoProvider;
extern Provider<DriftChannelNameRepo> channelNameRepoProvider;
extern Provider<EffectPresetRepository> effectPresetRepoProvider;
extern Provider<EffectRepository> effectRepoProvider;
extern Provider<EffectsPanelItemRepository> effectsPanelItemRepoProvider;
extern Provider<EffectsPanelRepository> effectsPanelRepoProvider;
extern Provider<FixtureGroupRepository> fixtureGroupRepoProvider;
extern Provider<FixtureProfileRepository> fixtureProfileRepoProvider;
extern Provider<FixtureRepository> fixtureRepoProvider;
extern Provider<PanelItemPresetRepository> panelItemPresetRepoProvider;
extern Provider<PatchRepository> patchRepoProvider;
extern Provider<PlaybackFileRepository> playbackFileRepoProvider;
extern Provider<QueuePlaybackPanelItemRepository> queuePlaybackPanelItemRepoProvider;
extern Provider<QueuePlaybackPanelRepository> queuePlaybackPanelRepoProvider;
extern Provider<ShowRepository> showRepoProvider;
extern Provider<TimelineFrameRepository> timelineFrameRepoProvider;
extern Provider<TimelineRowRepository> timelineRowRepoProvider;
// The outbox store itself (pending count, upload).
extern Provider<DriftMutationRepo> mutationRepoProvider;

extern Provider<IdMapper> brandBatchIdMapperProvider;
extern Provider<IdMapper> effectBatchIdMapperProvider;
extern Provider<IdMapper> effectPresetBatchIdMapperProvider;
extern Provider<IdMapper> effectsPanelBatchIdMapperProvider;
extern Provider<IdMapper> effectsPanelItemBatchIdMapperProvider;
extern Provider<IdMapper> fixtureBatchIdMapperProvider;
extern Provider<IdMapper> fixtureGroupBatchIdMapperProvider;
extern Provider<IdMapper> fixtureProfileBatchIdMapperProvider;
extern Provider<IdMapper> panelItemPresetBatchIdMapperProvider;
extern Provider<IdMapper> patchBatchIdMapperProvider;
extern Provider<IdMapper> playbackFileBatchIdMapperProvider;
extern Provider<IdMapper> queuePlaybackPanelBatchIdMapperProvider;
extern Provider<IdMapper> queuePlaybackPanelItemBatchIdMapperProvider;
extern Provider<IdMapper> showBatchIdMapperProvider;
extern Provider<IdMapper> timelineFrameBatchIdMapperProvider;
extern Provider<IdMapper> timelineRowBatchIdMapperProvider;

} // namespace kl
