#include "Controllers/Database/sql/repos/snapshot_mappers.h"

#include "Controllers/Database/sql/repos/repo_support.h"

namespace kl {

using repo::dateValue;
using repo::intValue;
using repo::localIdValue;
using repo::textValue;
using repo::toDateTime;
using repo::toInt;

// ---- rows to snapshots ----------------------------------------------------------------------

BrandSnapshot DriftBrandMapper::toSnapshot(const DriftBrand& r) {
    return BrandSnapshot{.localId = r.localId,
                         .serverId = repo::toId(r.serverId),
                         .name = r.name,
                         .updatedOn = toDateTime(r.updatedOn),
                         .estaManufacturerCode = toInt(r.estaManufacturerCode)};
}

FixtureProfileSnapshot DriftProfileMapper::toSnapshot(const DriftFixtureProfile& r) {
    return FixtureProfileSnapshot{.localId = r.localId,
                                  .serverId = repo::toId(r.serverId),
                                  .channelsJson = r.channelsJson,
                                  .colorMode = r.colorMode,
                                  .isTemplate = r.isTemplate,
                                  .fixtureLocalId = repo::toId(r.fixtureId),
                                  .createdById = r.createdById,
                                  .createdOn = toDateTime(r.createdOn),
                                  .name = r.name,
                                  .shared = r.shared,
                                  .updatedOn = toDateTime(r.updatedOn),
                                  .verified = r.verified};
}

PatchSnapshot DriftPatchMapper::toSnapshot(const DriftPatche& r) {
    return PatchSnapshot{.localId = r.localId,
                         .serverId = repo::toId(r.serverId),
                         .name = r.name,
                         .createdById = r.createdById,
                         .createdOn = toDateTime(r.createdOn),
                         .updatedOn = toDateTime(r.updatedOn)};
}

FixtureSnapshot DriftFixtureMapper::toSnapshot(const DriftFixture& r) {
    return FixtureSnapshot{.localId = r.localId,
                           .serverId = repo::toId(r.serverId),
                           .name = r.name,
                           .createdOn = toDateTime(r.createdOn),
                           .activeProfileId = repo::toId(r.activeProfileId),
                           .parentFixtureId = repo::toId(r.parentFixtureId),
                           .brandId = repo::toId(r.brandId),
                           .createdById = r.createdById,
                           .startingDmxAddress = toInt(r.startingDmxAddress),
                           .patchId = repo::toId(r.patchId),
                           .universe = toInt(r.universe),
                           .uniqueDmxId = r.uniqueDmxId,
                           .deviceMac = r.deviceMac,
                           .devicePortIndex = toInt(r.devicePortIndex),
                           .shared = r.shared,
                           .isDeprecated = r.isDeprecated,
                           .updatedOn = toDateTime(r.updatedOn),
                           .verified = r.verified,
                           .rdmDeviceModel = toInt(r.rdmDeviceModel)};
}

FixtureGroupSnapshot DriftFixtureGroupMapper::toSnapshot(const DriftFixtureGroup& r) {
    return FixtureGroupSnapshot{.localId = r.localId,
                                .serverId = repo::toId(r.serverId),
                                .name = r.name,
                                .patchLocalId = r.patchLocalId,
                                .updatedOn = toDateTime(r.updatedOn)};
}

ShowSnapshot DriftShowMapper::toSnapshot(const DriftShow& r) {
    return ShowSnapshot{.localId = r.localId,
                        .serverId = repo::toId(r.serverId),
                        .name = r.name,
                        .bpmMode = r.bpmMode,
                        .defaultUniverse = int(r.defaultUniverse),
                        .defaultFrameTime = int(r.defaultFrameTime),
                        .patchLocalId = r.patchLocalId,
                        .totalTime = int(r.totalTime),
                        .playbackRate = r.playbackRate,
                        .createdById = r.createdById,
                        .createdOn = toDateTime(r.createdOn),
                        .updatedOn = toDateTime(r.updatedOn)};
}

TimelineRowSnapshot DriftTimelineRowMapper::toSnapshot(const DriftTimelineRow& r) {
    return TimelineRowSnapshot{.localId = r.localId,
                               .serverId = repo::toId(r.serverId),
                               .showLocalId = r.showLocalId,
                               .fixtureGroupLocalId = repo::toId(r.fixtureGroupLocalId),
                               .fixtureLocalId = repo::toId(r.fixtureLocalId),
                               .layoutIndex = int(r.layoutIndex),
                               .name = r.name,
                               .createdById = r.createdById,
                               .updatedOn = toDateTime(r.updatedOn)};
}

TimelineFrameSnapshot DriftTimelineFrameMapper::toSnapshot(const DriftTimelineFrame& r) {
    return TimelineFrameSnapshot{.localId = r.localId,
                                 .serverId = repo::toId(r.serverId),
                                 .effectLocalId = r.effectLocalId,
                                 .timelineRowLocalId = r.timelineRowLocalId,
                                 .name = r.name,
                                 .layoutIndex = int(r.layoutIndex),
                                 .duration = int(r.duration),
                                 .sourcePresetLocalId = repo::toId(r.sourcePresetLocalId),
                                 .createdById = r.createdById,
                                 .updatedOn = toDateTime(r.updatedOn)};
}

EffectSnapshot DriftEffectMapper::toSnapshot(const DriftEffect& r) {
    return EffectSnapshot{.localId = r.localId,
                          .serverId = repo::toId(r.serverId),
                          .name = r.name,
                          .type = r.type,
                          .channelUpdates = r.channelUpdates,
                          .duration = int(r.duration),
                          .sequenceLocalId = repo::toId(r.sequenceLocalId),
                          .sequenceIndex = toInt(r.sequenceIndex),
                          .fadeFromLocalId = repo::toId(r.fadeFromLocalId),
                          .fadeToLocalId = repo::toId(r.fadeToLocalId),
                          .createdById = r.createdById};
}

EffectPresetSnapshot DriftEffectPresetMapper::toSnapshot(const DriftEffectPreset& r) {
    return EffectPresetSnapshot{.localId = r.localId,
                                .serverId = repo::toId(r.serverId),
                                .effectLocalId = r.effectLocalId,
                                .name = r.name,
                                .category = r.category,
                                .duration = int(r.duration),
                                .createdById = r.createdById,
                                .updatedOn = toDateTime(r.updatedOn)};
}

PlaybackFileSnapshot DriftPlaybackFileMapper::toSnapshot(const DriftPlaybackFile& r) {
    return PlaybackFileSnapshot{.localId = r.localId,
                                .serverId = repo::toId(r.serverId),
                                .name = r.name,
                                .frameCount = int(r.frameCount),
                                .filename = r.filename,
                                .recordingLength = int(r.recordingLength),
                                .firebaseId = r.firebaseId,
                                .notes = r.notes,
                                .createdById = r.createdById,
                                .createdOn = toDateTime(r.createdOn),
                                .updatedOn = toDateTime(r.updatedOn)};
}

EffectsPanelSnapshot DriftEffectsPanelMapper::toSnapshot(const DriftEffectsPanel& r) {
    return EffectsPanelSnapshot{.localId = r.localId,
                                .serverId = repo::toId(r.serverId),
                                .patchLocalId = r.patchLocalId,
                                .name = r.name,
                                .tempo = int(r.tempo),
                                .type = r.type,
                                .repeat = int(r.repeat),
                                .createdById = r.createdById,
                                .createdOn = toDateTime(r.createdOn),
                                .updatedOn = toDateTime(r.updatedOn)};
}

EffectsPanelItemSnapshot DriftEffectsPanelItemMapper::toSnapshot(const DriftEffectsPanelItem& r) {
    return EffectsPanelItemSnapshot{.localId = r.localId,
                                    .serverId = repo::toId(r.serverId),
                                    .effectsPanelLocalId = r.effectsPanelLocalId,
                                    .effectLocalId = r.effectLocalId,
                                    .fixtureLocalId = repo::toId(r.fixtureLocalId),
                                    .fixtureGroupLocalId = repo::toId(r.fixtureGroupLocalId),
                                    .name = r.name,
                                    .layoutIndex = int(r.layoutIndex),
                                    .slider = r.slider,
                                    .latch = r.latch,
                                    .panelUIJson = r.panelUIJson,
                                    .inhibitor = r.inhibitor,
                                    .createdById = r.createdById,
                                    .createdOn = toDateTime(r.createdOn),
                                    .updatedOn = toDateTime(r.updatedOn)};
}

EffectsPanelShowSnapshot DriftEffectsPanelShowMapper::toSnapshot(const DriftEffectsPanelShow& r) {
    return EffectsPanelShowSnapshot{.localId = r.localId,
                                    .serverId = repo::toId(r.serverId),
                                    .effectsPanelLocalId = r.effectsPanelLocalId,
                                    .showLocalId = r.showLocalId,
                                    .orderIndex = int(r.orderIndex)};
}

QueuePlaybackPanelSnapshot
DriftQueuePlaybackPanelMapper::toSnapshot(const DriftQueuePlaybackPanel& r) {
    return QueuePlaybackPanelSnapshot{.localId = r.localId,
                                      .serverId = repo::toId(r.serverId),
                                      .name = r.name,
                                      .patchLocalId = r.patchLocalId,
                                      .panelUIJson = r.panelUIJson,
                                      .createdById = r.createdById,
                                      .createdOn = toDateTime(r.createdOn),
                                      .updatedOn = toDateTime(r.updatedOn)};
}

QueuePlaybackPanelItemSnapshot
DriftQueuePlaybackPanelItemMapper::toSnapshot(const DriftQueuePlaybackPanelItem& r) {
    return QueuePlaybackPanelItemSnapshot{.localId = r.localId,
                                          .serverId = repo::toId(r.serverId),
                                          .panelLocalId = r.panelLocalId,
                                          .name = r.name,
                                          .type = r.type,
                                          .effectsJson = r.effectsJson,
                                          .iconDataJson = r.iconDataJson,
                                          .soloMode = r.soloMode,
                                          .soloByCategory = r.soloByCategory,
                                          .fadeInTime = int(r.fadeInTime),
                                          .fadeOutTime = int(r.fadeOutTime),
                                          .category = r.category,
                                          .fixtureGroupLocalId = repo::toId(r.fixtureGroupLocalId),
                                          .targetsAllFixtures = r.targetsAllFixtures,
                                          .orderIndex = int(r.orderIndex),
                                          .showLocalId = repo::toId(r.showLocalId),
                                          .inhibitor = r.inhibitor,
                                          .createdById = r.createdById,
                                          .createdOn = toDateTime(r.createdOn),
                                          .updatedOn = toDateTime(r.updatedOn)};
}

PanelItemPresetSnapshot DriftPanelItemPresetMapper::toSnapshot(const DriftPanelItemPreset& r) {
    return PanelItemPresetSnapshot{.localId = r.localId,
                                   .serverId = repo::toId(r.serverId),
                                   .name = r.name,
                                   .itemType = r.itemType,
                                   .panelUIJson = r.panelUIJson,
                                   .channelUpdatesJson = r.channelUpdatesJson,
                                   .category = r.category,
                                   .createdOn = toDateTime(r.createdOn),
                                   .updatedOn = toDateTime(r.updatedOn)};
}

// ---- snapshots to companions ----------------------------------------------------------------

DriftBrandsCompanion BrandDomainMapper::toCompanion(const BrandSnapshot& s) {
    return DriftBrandsCompanion{.localId = localIdValue(s.localId),
                                .name = s.name,
                                .updatedOn = dateValue(s.updatedOn),
                                .estaManufacturerCode = intValue(s.estaManufacturerCode)};
}

DriftFixtureProfilesCompanion ProfileDomainMapper::toCompanion(const FixtureProfileSnapshot& s) {
    return DriftFixtureProfilesCompanion{.localId = localIdValue(s.localId),
                                         .channelsJson = textValue(s.channelsJson),
                                         .colorMode = textValue(s.colorMode),
                                         .isTemplate = s.isTemplate,
                                         .fixtureId = intValue(s.fixtureLocalId),
                                         .createdById = textValue(s.createdById),
                                         .createdOn = dateValue(s.createdOn),
                                         .name = textValue(s.name),
                                         .shared = s.shared,
                                         .updatedOn = dateValue(s.updatedOn),
                                         .verified = s.verified};
}

DriftPatchesCompanion PatchDomainMapper::toCompanion(const PatchSnapshot& s) {
    return DriftPatchesCompanion{.localId = localIdValue(s.localId),
                                 .name = s.name,
                                 .createdById = textValue(s.createdById),
                                 .createdOn = dateValue(s.createdOn),
                                 .updatedOn = dateValue(s.updatedOn)};
}

DriftFixturesCompanion FixtureSnapshotMapper::toCompanion(const FixtureSnapshot& s) {
    return DriftFixturesCompanion{.localId = localIdValue(s.localId),
                                  .name = s.name,
                                  .createdOn = dateValue(s.createdOn),
                                  .activeProfileId = intValue(s.activeProfileId),
                                  .parentFixtureId = intValue(s.parentFixtureId),
                                  .brandId = intValue(s.brandId),
                                  .createdById = textValue(s.createdById),
                                  .startingDmxAddress = intValue(s.startingDmxAddress),
                                  .patchId = intValue(s.patchId),
                                  .universe = intValue(s.universe),
                                  .uniqueDmxId = textValue(s.uniqueDmxId),
                                  .deviceMac = textValue(s.deviceMac),
                                  .devicePortIndex = intValue(s.devicePortIndex),
                                  .shared = s.shared,
                                  .isDeprecated = s.isDeprecated,
                                  .updatedOn = dateValue(s.updatedOn),
                                  .verified = s.verified,
                                  .rdmDeviceModel = intValue(s.rdmDeviceModel)};
}

DriftFixtureGroupsCompanion FixtureGroupDomainMapper::toCompanion(const FixtureGroupSnapshot& s) {
    return DriftFixtureGroupsCompanion{.localId = localIdValue(s.localId),
                                       .name = s.name,
                                       .patchLocalId = intValue(s.patchLocalId),
                                       .updatedOn = dateValue(s.updatedOn)};
}

DriftShowsCompanion ShowDomainMapper::toCompanion(const ShowSnapshot& s) {
    return DriftShowsCompanion{.localId = localIdValue(s.localId),
                               .name = s.name,
                               .bpmMode = s.bpmMode,
                               .defaultUniverse = intValue(s.defaultUniverse),
                               .defaultFrameTime = intValue(s.defaultFrameTime),
                               .patchLocalId = intValue(s.patchLocalId),
                               .totalTime = intValue(s.totalTime),
                               .playbackRate = s.playbackRate,
                               .createdById = textValue(s.createdById),
                               .createdOn = dateValue(s.createdOn),
                               .updatedOn = dateValue(s.updatedOn)};
}

DriftTimelineRowsCompanion TimelineRowDomainMapper::toCompanion(const TimelineRowSnapshot& s) {
    return DriftTimelineRowsCompanion{.localId = localIdValue(s.localId),
                                      .showLocalId = intValue(s.showLocalId),
                                      .fixtureGroupLocalId = intValue(s.fixtureGroupLocalId),
                                      .fixtureLocalId = intValue(s.fixtureLocalId),
                                      .layoutIndex = intValue(s.layoutIndex),
                                      .name = s.name,
                                      .createdById = textValue(s.createdById),
                                      .updatedOn = dateValue(s.updatedOn)};
}

DriftTimelineFramesCompanion
TimelineFrameDomainMapper::toCompanion(const TimelineFrameSnapshot& s) {
    return DriftTimelineFramesCompanion{.localId = localIdValue(s.localId),
                                        .effectLocalId = intValue(s.effectLocalId),
                                        .timelineRowLocalId = intValue(s.timelineRowLocalId),
                                        .name = s.name,
                                        .layoutIndex = intValue(s.layoutIndex),
                                        .duration = intValue(s.duration),
                                        .sourcePresetLocalId = intValue(s.sourcePresetLocalId),
                                        .createdById = textValue(s.createdById),
                                        .updatedOn = dateValue(s.updatedOn)};
}

DriftEffectsCompanion EffectDomainMapper::toCompanion(const EffectSnapshot& s) {
    return DriftEffectsCompanion{.localId = localIdValue(s.localId),
                                 .name = s.name,
                                 .type = s.type,
                                 .channelUpdates = textValue(s.channelUpdates),
                                 .duration = intValue(s.duration),
                                 .sequenceLocalId = intValue(s.sequenceLocalId),
                                 .sequenceIndex = intValue(s.sequenceIndex),
                                 .fadeFromLocalId = intValue(s.fadeFromLocalId),
                                 .fadeToLocalId = intValue(s.fadeToLocalId),
                                 .createdById = textValue(s.createdById)};
}

DriftEffectPresetsCompanion EffectPresetSnapshotMapper::toCompanion(const EffectPresetSnapshot& s) {
    return DriftEffectPresetsCompanion{.localId = localIdValue(s.localId),
                                       .effectLocalId = intValue(s.effectLocalId),
                                       .name = s.name,
                                       .category = textValue(s.category),
                                       .duration = intValue(s.duration),
                                       .createdById = textValue(s.createdById),
                                       .updatedOn = dateValue(s.updatedOn)};
}

DriftPlaybackFilesCompanion PlaybackFileSnapshotMapper::toCompanion(const PlaybackFileSnapshot& s) {
    return DriftPlaybackFilesCompanion{
        .localId = localIdValue(s.localId),
        .name = s.name,
        .frameCount = intValue(s.frameCount),
        .filename = s.filename,
        .recordingLength = intValue(s.recordingLength),
        .firebaseId = textValue(s.firebaseId),
        .notes = textValue(s.notes),
        .createdById = textValue(s.createdById),
        .createdOn = dateValue(s.createdOn),
        // The recording list sorts by this column, so a record always has one.
        .updatedOn = s.updatedOn ? dateValue(s.updatedOn) : dateValue(DateTime::nowUtc())};
}

DriftEffectsPanelsCompanion EffectsPanelSnapshotMapper::toCompanion(const EffectsPanelSnapshot& s) {
    return DriftEffectsPanelsCompanion{.localId = localIdValue(s.localId),
                                       .patchLocalId = intValue(s.patchLocalId),
                                       .name = s.name,
                                       .tempo = intValue(s.tempo),
                                       .type = s.type,
                                       .repeat = intValue(s.repeat),
                                       .createdById = textValue(s.createdById),
                                       .createdOn = dateValue(s.createdOn),
                                       .updatedOn = dateValue(s.updatedOn)};
}

DriftEffectsPanelItemsCompanion
EffectsPanelItemSnapshotMapper::toCompanion(const EffectsPanelItemSnapshot& s) {
    return DriftEffectsPanelItemsCompanion{.localId = localIdValue(s.localId),
                                           .effectsPanelLocalId = intValue(s.effectsPanelLocalId),
                                           .effectLocalId = intValue(s.effectLocalId),
                                           .fixtureLocalId = intValue(s.fixtureLocalId),
                                           .fixtureGroupLocalId = intValue(s.fixtureGroupLocalId),
                                           .name = s.name,
                                           .layoutIndex = intValue(s.layoutIndex),
                                           .slider = s.slider,
                                           .latch = s.latch,
                                           .panelUIJson = textValue(s.panelUIJson),
                                           .inhibitor = s.inhibitor,
                                           .createdById = textValue(s.createdById),
                                           .createdOn = dateValue(s.createdOn),
                                           .updatedOn = dateValue(s.updatedOn)};
}

DriftEffectsPanelShowsCompanion
EffectsPanelShowSnapshotMapper::toCompanion(const EffectsPanelShowSnapshot& s) {
    return DriftEffectsPanelShowsCompanion{.localId = localIdValue(s.localId),
                                           .serverId = s.serverId ? intValue(s.serverId)
                                                                  : sql::Value<qint64>::absent(),
                                           .effectsPanelLocalId = intValue(s.effectsPanelLocalId),
                                           .showLocalId = intValue(s.showLocalId),
                                           .orderIndex = intValue(s.orderIndex)};
}

DriftQueuePlaybackPanelsCompanion
QueuePlaybackPanelSnapshotMapper::toCompanion(const QueuePlaybackPanelSnapshot& s) {
    return DriftQueuePlaybackPanelsCompanion{.localId = localIdValue(s.localId),
                                             .name = s.name,
                                             .patchLocalId = intValue(s.patchLocalId),
                                             .panelUIJson = textValue(s.panelUIJson),
                                             .createdById = textValue(s.createdById),
                                             .createdOn = dateValue(s.createdOn),
                                             .updatedOn = dateValue(s.updatedOn)};
}

DriftQueuePlaybackPanelItemsCompanion
QueuePlaybackPanelItemSnapshotMapper::toCompanion(const QueuePlaybackPanelItemSnapshot& s) {
    return DriftQueuePlaybackPanelItemsCompanion{.localId = localIdValue(s.localId),
                                                 .panelLocalId = intValue(s.panelLocalId),
                                                 .name = s.name,
                                                 .type = s.type,
                                                 .effectsJson = textValue(s.effectsJson),
                                                 .iconDataJson = textValue(s.iconDataJson),
                                                 .soloMode = s.soloMode,
                                                 .soloByCategory = s.soloByCategory,
                                                 .fadeInTime = intValue(s.fadeInTime),
                                                 .fadeOutTime = intValue(s.fadeOutTime),
                                                 .category = s.category,
                                                 .fixtureGroupLocalId =
                                                     intValue(s.fixtureGroupLocalId),
                                                 .targetsAllFixtures = s.targetsAllFixtures,
                                                 .orderIndex = intValue(s.orderIndex),
                                                 .showLocalId = intValue(s.showLocalId),
                                                 .inhibitor = s.inhibitor,
                                                 .createdById = textValue(s.createdById),
                                                 .createdOn = dateValue(s.createdOn),
                                                 .updatedOn = dateValue(s.updatedOn)};
}

DriftPanelItemPresetsCompanion
PanelItemPresetSnapshotMapper::toCompanion(const PanelItemPresetSnapshot& s) {
    return DriftPanelItemPresetsCompanion{.localId = localIdValue(s.localId),
                                          .name = s.name,
                                          .itemType = s.itemType,
                                          .panelUIJson = textValue(s.panelUIJson),
                                          .channelUpdatesJson = textValue(s.channelUpdatesJson),
                                          .category = textValue(s.category),
                                          .createdOn = dateValue(s.createdOn),
                                          .updatedOn = dateValue(s.updatedOn)};
}

} // namespace kl
