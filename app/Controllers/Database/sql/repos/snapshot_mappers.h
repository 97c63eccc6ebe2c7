#pragma once
// The two conversions of every entity table:
//   Drift<Row>Mapper::toSnapshot(row)        every column into the snapshot field of the same
//                                            name, unchanged; child id lists left as none
//   <Snapshot>Mapper::toCompanion(snapshot)  local_id present only when the snapshot's local id
//                                            is not 0; server_id always absent (a write from a
//                                            snapshot never changes the link to the cloud row);
//                                            every other column present, none written as NULL,
//                                            so SQL defaults never apply to a snapshot's row.
// Exceptions, both deliberate: a playback file without updatedOn is written with the present
// time, and a show link's server_id is written when the link snapshot carries one. A profile's
// fixture_id is its snapshot's fixtureLocalId, and a show's broadcast_mode has no field (the
// column keeps its default). The tables without an exception take their column list
// (app_database_tables.h) as the field list of both conversions; those four list their fields.

#include "Controllers/Database/sql/app_database_tables.h"
#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Models/Data/flat/effect_snapshot.h"
#include "Models/Data/flat/effects_panel_item_snapshot.h"
#include "Models/Data/flat/effects_panel_show_snapshot.h"
#include "Models/Data/flat/effects_panel_snapshot.h"
#include "Models/Data/flat/fixture_group_snapshot.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Models/Data/flat/panel_item_preset_snapshot.h"
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_snapshot.h"
#include "Models/Data/flat/show_snapshot.h"
#include "Models/Data/flat/timeline_frame_snapshot.h"
#include "Models/Data/flat/timeline_row_snapshot.h"

namespace kl {

// ---- rows to snapshots ----------------------------------------------------------------------

struct DriftBrandMapper {
    static BrandSnapshot toSnapshot(const DriftBrand& r);
};
struct DriftProfileMapper {
    static FixtureProfileSnapshot toSnapshot(const DriftFixtureProfile& r);
};
struct DriftPatchMapper {
    static PatchSnapshot toSnapshot(const DriftPatche& r);
};
struct DriftFixtureMapper {
    static FixtureSnapshot toSnapshot(const DriftFixture& r);
};
struct DriftFixtureGroupMapper {
    static FixtureGroupSnapshot toSnapshot(const DriftFixtureGroup& r);
};
struct DriftShowMapper {
    static ShowSnapshot toSnapshot(const DriftShow& r);
};
struct DriftTimelineRowMapper {
    static TimelineRowSnapshot toSnapshot(const DriftTimelineRow& r);
};
struct DriftTimelineFrameMapper {
    static TimelineFrameSnapshot toSnapshot(const DriftTimelineFrame& r);
};
struct DriftEffectMapper {
    static EffectSnapshot toSnapshot(const DriftEffect& r);
};
struct DriftEffectPresetMapper {
    static EffectPresetSnapshot toSnapshot(const DriftEffectPreset& r);
};
struct DriftPlaybackFileMapper {
    static PlaybackFileSnapshot toSnapshot(const DriftPlaybackFile& r);
};
struct DriftEffectsPanelMapper {
    static EffectsPanelSnapshot toSnapshot(const DriftEffectsPanel& r);
};
struct DriftEffectsPanelItemMapper {
    static EffectsPanelItemSnapshot toSnapshot(const DriftEffectsPanelItem& r);
};
struct DriftEffectsPanelShowMapper {
    static EffectsPanelShowSnapshot toSnapshot(const DriftEffectsPanelShow& r);
};
struct DriftQueuePlaybackPanelMapper {
    static QueuePlaybackPanelSnapshot toSnapshot(const DriftQueuePlaybackPanel& r);
};
struct DriftQueuePlaybackPanelItemMapper {
    static QueuePlaybackPanelItemSnapshot toSnapshot(const DriftQueuePlaybackPanelItem& r);
};
struct DriftPanelItemPresetMapper {
    static PanelItemPresetSnapshot toSnapshot(const DriftPanelItemPreset& r);
};

// ---- snapshots to companions ----------------------------------------------------------------

struct BrandDomainMapper {
    static DriftBrandsCompanion toCompanion(const BrandSnapshot& s);
};
struct ProfileDomainMapper {
    static DriftFixtureProfilesCompanion toCompanion(const FixtureProfileSnapshot& s);
};
struct PatchDomainMapper {
    static DriftPatchesCompanion toCompanion(const PatchSnapshot& s);
};
struct FixtureSnapshotMapper {
    static DriftFixturesCompanion toCompanion(const FixtureSnapshot& s);
};
struct FixtureGroupDomainMapper {
    static DriftFixtureGroupsCompanion toCompanion(const FixtureGroupSnapshot& s);
};
struct ShowDomainMapper {
    static DriftShowsCompanion toCompanion(const ShowSnapshot& s);
};
struct TimelineRowDomainMapper {
    static DriftTimelineRowsCompanion toCompanion(const TimelineRowSnapshot& s);
};
struct TimelineFrameDomainMapper {
    static DriftTimelineFramesCompanion toCompanion(const TimelineFrameSnapshot& s);
};
struct EffectDomainMapper {
    static DriftEffectsCompanion toCompanion(const EffectSnapshot& s);
};
struct EffectPresetSnapshotMapper {
    static DriftEffectPresetsCompanion toCompanion(const EffectPresetSnapshot& s);
};
struct PlaybackFileSnapshotMapper {
    static DriftPlaybackFilesCompanion toCompanion(const PlaybackFileSnapshot& s);
};
struct EffectsPanelSnapshotMapper {
    static DriftEffectsPanelsCompanion toCompanion(const EffectsPanelSnapshot& s);
};
struct EffectsPanelItemSnapshotMapper {
    static DriftEffectsPanelItemsCompanion toCompanion(const EffectsPanelItemSnapshot& s);
};
struct EffectsPanelShowSnapshotMapper {
    static DriftEffectsPanelShowsCompanion toCompanion(const EffectsPanelShowSnapshot& s);
};
struct QueuePlaybackPanelSnapshotMapper {
    static DriftQueuePlaybackPanelsCompanion toCompanion(const QueuePlaybackPanelSnapshot& s);
};
struct QueuePlaybackPanelItemSnapshotMapper {
    static DriftQueuePlaybackPanelItemsCompanion
    toCompanion(const QueuePlaybackPanelItemSnapshot& s);
};
struct PanelItemPresetSnapshotMapper {
    static DriftPanelItemPresetsCompanion toCompanion(const PanelItemPresetSnapshot& s);
};

} // namespace kl
