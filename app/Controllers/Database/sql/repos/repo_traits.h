#pragma once
// The table descriptions the repositories are built from: table, snapshot, entity type text
// (outbox records and legacy id map) and the two mappers.

#include "Controllers/Database/sql/repos/snapshot_mappers.h"

namespace kl {

#define KL_REPO_TRAITS(Name, TableT, SnapshotT, type, legacy, RowMapper, CompanionMapper)          \
    struct Name {                                                                                  \
        using Table = TableT;                                                                      \
        using Snapshot = SnapshotT;                                                                \
        static constexpr const char* entityType = type;                                            \
        static constexpr bool legacyLookup = legacy;                                               \
        static Snapshot toSnapshot(const Table::Row& r) { return RowMapper::toSnapshot(r); }       \
        static Table::Companion toCompanion(const Snapshot& s) {                                   \
            return CompanionMapper::toCompanion(s);                                                \
        }                                                                                          \
    };

KL_REPO_TRAITS(BrandTraits, DriftBrandsTable, BrandSnapshot, "brand", true, DriftBrandMapper,
               BrandDomainMapper)
KL_REPO_TRAITS(FixtureProfileTraits, DriftFixtureProfilesTable, FixtureProfileSnapshot,
               "fixture_profile", true, DriftProfileMapper, ProfileDomainMapper)
KL_REPO_TRAITS(PatchTraits, DriftPatchesTable, PatchSnapshot, "patch", true, DriftPatchMapper,
               PatchDomainMapper)
KL_REPO_TRAITS(FixtureTraits, DriftFixturesTable, FixtureSnapshot, "fixture", true,
               DriftFixtureMapper, FixtureSnapshotMapper)
KL_REPO_TRAITS(FixtureGroupTraits, DriftFixtureGroupsTable, FixtureGroupSnapshot, "fixture_group",
               true, DriftFixtureGroupMapper, FixtureGroupDomainMapper)
KL_REPO_TRAITS(ShowTraits, DriftShowsTable, ShowSnapshot, "show", true, DriftShowMapper,
               ShowDomainMapper)
KL_REPO_TRAITS(TimelineRowTraits, DriftTimelineRowsTable, TimelineRowSnapshot, "timeline_row", true,
               DriftTimelineRowMapper, TimelineRowDomainMapper)
KL_REPO_TRAITS(TimelineFrameTraits, DriftTimelineFramesTable, TimelineFrameSnapshot,
               "timeline_frame", true, DriftTimelineFrameMapper, TimelineFrameDomainMapper)
KL_REPO_TRAITS(EffectTraits, DriftEffectsTable, EffectSnapshot, "effect", true, DriftEffectMapper,
               EffectDomainMapper)
KL_REPO_TRAITS(EffectPresetTraits, DriftEffectPresetsTable, EffectPresetSnapshot, "effect_preset",
               true, DriftEffectPresetMapper, EffectPresetSnapshotMapper)
KL_REPO_TRAITS(PlaybackFileTraits, DriftPlaybackFilesTable, PlaybackFileSnapshot, "playback_file",
               true, DriftPlaybackFileMapper, PlaybackFileSnapshotMapper)
KL_REPO_TRAITS(EffectsPanelTraits, DriftEffectsPanelsTable, EffectsPanelSnapshot, "effects_panel",
               true, DriftEffectsPanelMapper, EffectsPanelSnapshotMapper)
KL_REPO_TRAITS(EffectsPanelItemTraits, DriftEffectsPanelItemsTable, EffectsPanelItemSnapshot,
               "effects_panel_item", true, DriftEffectsPanelItemMapper,
               EffectsPanelItemSnapshotMapper)
KL_REPO_TRAITS(EffectsPanelShowTraits, DriftEffectsPanelShowsTable, EffectsPanelShowSnapshot,
               "effects_panel_show", false, DriftEffectsPanelShowMapper,
               EffectsPanelShowSnapshotMapper)
KL_REPO_TRAITS(QueuePlaybackPanelTraits, DriftQueuePlaybackPanelsTable, QueuePlaybackPanelSnapshot,
               "queue_playback_panel", true, DriftQueuePlaybackPanelMapper,
               QueuePlaybackPanelSnapshotMapper)
KL_REPO_TRAITS(QueuePlaybackPanelItemTraits, DriftQueuePlaybackPanelItemsTable,
               QueuePlaybackPanelItemSnapshot, "queue_playback_panel_item", true,
               DriftQueuePlaybackPanelItemMapper, QueuePlaybackPanelItemSnapshotMapper)
// Panel item presets postdate the legacy store: no legacy lookup.
KL_REPO_TRAITS(PanelItemPresetTraits, DriftPanelItemPresetsTable, PanelItemPresetSnapshot,
               "panel_item_preset", false, DriftPanelItemPresetMapper,
               PanelItemPresetSnapshotMapper)

#undef KL_REPO_TRAITS

} // namespace kl
