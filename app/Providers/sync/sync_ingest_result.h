#pragma once
// The outcome of writing downloaded cloud rows into the local database.
//
//   SyncIngestResult<P>   one entity: rows written (updates included), rows whose conversion
//                         or batch write failed, and the payloads set aside because a row
//                         they refer to is not stored yet (kept in memory only)
//   FullSyncIngestResult  the seventeen entities of one ingest run, in phase order
//
// Plain values; the caller owns them once returned.

#include "Models/Data/cloud/brand_payload.h"
#include "Models/Data/cloud/effect_payload.h"
#include "Models/Data/cloud/effect_preset_payload.h"
#include "Models/Data/cloud/effects_panel_item_payload.h"
#include "Models/Data/cloud/effects_panel_payload.h"
#include "Models/Data/cloud/effects_panel_show_payload.h"
#include "Models/Data/cloud/fixture_group_payload.h"
#include "Models/Data/cloud/fixture_payload.h"
#include "Models/Data/cloud/fixture_profile_payload.h"
#include "Models/Data/cloud/panel_item_preset_payload.h"
#include "Models/Data/cloud/patch_payload.h"
#include "Models/Data/cloud/playback_file_payload.h"
#include "Models/Data/cloud/queue_playback_panel_item_payload.h"
#include "Models/Data/cloud/queue_playback_panel_payload.h"
#include "Models/Data/cloud/show_payload.h"
#include "Models/Data/cloud/timeline_frame_payload.h"
#include "Models/Data/cloud/timeline_row_payload.h"

#include <QString>
#include <vector>

namespace kl {

template <class P> struct SyncIngestResult {
    int ingested = 0;
    int failed = 0;
    // Rows kept as they are because they still have local changes waiting in the outbox
    // (never overwritten by a download; neither written nor failed).
    int keptLocal = 0;
    std::vector<P> deferred;

    bool hasDeferred() const { return !deferred.empty(); }
    void merge(const SyncIngestResult& o) {
        ingested += o.ingested;
        failed += o.failed;
        keptLocal += o.keptLocal;
        deferred.insert(deferred.end(), o.deferred.begin(), o.deferred.end());
    }
    QString toString() const {
        return QStringLiteral("SyncIngestResult(ingested: %1, failed: %2, deferred: %3)")
            .arg(ingested)
            .arg(failed)
            .arg(deferred.size());
    }
};

// The payload lists of one ingest run (a list left empty skips its phase).
struct IngestLists {
    std::vector<BrandPayload> brands;
    std::vector<PatchPayload> patches;
    std::vector<FixtureProfilePayload> profiles;
    std::vector<FixturePayload> fixtures;
    std::vector<FixtureGroupPayload> fixtureGroups;
    std::vector<ShowPayload> shows;
    std::vector<EffectPayload> effects;
    std::vector<TimelineRowPayload> timelineRows;
    std::vector<TimelineFramePayload> timelineFrames;
    std::vector<EffectPresetPayload> effectPresets;
    std::vector<PanelItemPresetPayload> panelItemPresets;
    std::vector<EffectsPanelPayload> effectsPanels;
    std::vector<EffectsPanelShowPayload> effectsPanelShows;
    std::vector<EffectsPanelItemPayload> effectsPanelItems;
    std::vector<QueuePlaybackPanelPayload> queuePlaybackPanels;
    std::vector<QueuePlaybackPanelItemPayload> queuePlaybackPanelItems;
    std::vector<PlaybackFilePayload> playbackFiles;
};

struct FullSyncIngestResult {
    SyncIngestResult<BrandPayload> brands;
    SyncIngestResult<PatchPayload> patches;
    SyncIngestResult<FixtureProfilePayload> profiles;
    SyncIngestResult<FixturePayload> fixtures;
    SyncIngestResult<FixtureGroupPayload> fixtureGroups;
    SyncIngestResult<ShowPayload> shows;
    SyncIngestResult<EffectPayload> effects;
    SyncIngestResult<TimelineRowPayload> timelineRows;
    SyncIngestResult<TimelineFramePayload> timelineFrames;
    SyncIngestResult<EffectPresetPayload> effectPresets;
    SyncIngestResult<PanelItemPresetPayload> panelItemPresets;
    SyncIngestResult<EffectsPanelPayload> effectsPanels;
    SyncIngestResult<EffectsPanelShowPayload> effectsPanelShows;
    SyncIngestResult<EffectsPanelItemPayload> effectsPanelItems;
    SyncIngestResult<QueuePlaybackPanelPayload> queuePlaybackPanels;
    SyncIngestResult<QueuePlaybackPanelItemPayload> queuePlaybackPanelItems;
    SyncIngestResult<PlaybackFilePayload> playbackFiles;

    // f(label, result) over the seventeen, in phase order.
    template <class F> void forEach(F&& f) const {
        f("Brands", brands);
        f("Patches", patches);
        f("Profiles", profiles);
        f("Fixtures", fixtures);
        f("FixtureGroups", fixtureGroups);
        f("Shows", shows);
        f("Effects", effects);
        f("TimelineRows", timelineRows);
        f("TimelineFrames", timelineFrames);
        f("EffectPresets", effectPresets);
        f("PanelItemPresets", panelItemPresets);
        f("EffectsPanels", effectsPanels);
        f("EffectsPanelShows", effectsPanelShows);
        f("EffectsPanelItems", effectsPanelItems);
        f("QueuePlaybackPanels", queuePlaybackPanels);
        f("QueuePlaybackPanelItems", queuePlaybackPanelItems);
        f("PlaybackFiles", playbackFiles);
    }
    int totalIngested() const;
    int totalFailed() const;
    int totalDeferred() const;
    int totalKeptLocal() const;
    // "FullSyncIngestResult:\n  Brands: 1 ingested, 0 failed, 0 deferred\n ... Total: ...\n"
    QString toString() const;
};

} // namespace kl
