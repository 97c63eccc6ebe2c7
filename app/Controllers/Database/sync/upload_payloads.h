#pragma once
// The server form of local rows: each snapshot rendered as the JSON object of its cloud table
// (server column names, every relation translated from local ids to server ids), as the
// upload sends it and as the remote change check compares it with the server's row. The
// translation is the payload classes' toServerPayload, the rendering their JSON writer; the
// keys the upload never sends (a panel's show and item id lists) are left out.
//
// Relations are translated through the repositories of SqlCache, one read per id, at the
// moment of the call (a row counts as synced exactly when it carries a server id):
//   required   no server id: MissingDependencyException (upload kind), the caller defers;
//   optional   absent stays absent, present is required;
//   soft       absent or untranslated gives an absent key, listed in `unresolvedSoft` so
//              that an update leaves the server's link alone instead of clearing it;
//   list       absent or empty gives an absent list (a group's members: an empty list); the
//              first member without a server id raises.
// `id` is the row's server id (null for a row never uploaded). Conversions run on the UI
// thread and await the database worker; a database error fails the returned future.

#include "Controllers/Database/sql/sql_cache.h"
#include "Models/Data/common/json_util.h"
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

#include <QFuture>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kl {

struct ServerPayload {
    Json json = Json::object();
    // Soft relations whose local target has no server id yet (left out of an update).
    std::vector<std::string> unresolvedSoft;
};

struct UploadPayloads {
    explicit UploadPayloads(const SqlCache& cache);
    const SqlCache* cache;

    static ServerPayload brand(const BrandSnapshot& s);
    QFuture<ServerPayload> patch(PatchSnapshot s) const;
    QFuture<ServerPayload> fixtureProfile(FixtureProfileSnapshot s) const;
    // `withBrand` false: brand_id stays absent (a create carries the brand nested instead).
    QFuture<ServerPayload> fixture(FixtureSnapshot s, bool withBrand) const;
    QFuture<ServerPayload> fixtureGroup(FixtureGroupSnapshot s) const;
    QFuture<ServerPayload> show(ShowSnapshot s) const;
    QFuture<ServerPayload> timelineRow(TimelineRowSnapshot s) const;
    QFuture<ServerPayload> timelineFrame(TimelineFrameSnapshot s) const;
    QFuture<ServerPayload> effect(EffectSnapshot s) const;
    QFuture<ServerPayload> effectPreset(EffectPresetSnapshot s) const;
    static ServerPayload panelItemPreset(const PanelItemPresetSnapshot& s,
                                         const std::optional<QString>& creatorId);
    QFuture<ServerPayload> effectsPanel(EffectsPanelSnapshot s) const;
    QFuture<ServerPayload> effectsPanelShow(EffectsPanelShowSnapshot s) const;
    QFuture<ServerPayload> effectsPanelItem(EffectsPanelItemSnapshot s) const;
    QFuture<ServerPayload> queuePlaybackPanel(QueuePlaybackPanelSnapshot s) const;
    QFuture<ServerPayload> queuePlaybackPanelItem(QueuePlaybackPanelItemSnapshot s) const;
    static ServerPayload playbackFile(const PlaybackFileSnapshot& s);

    // The fixture ids inside a queue item's effects document, local to server; every id must
    // translate. No document gives "[]"; a document without integer ids passes unchanged.
    QFuture<QString> remapEffectsFixtureIds(std::optional<QString> effectsJson) const;

    // One id mapper per relation kind, over that kind's repository (batch lookups for lists).
    struct Mappers;

private:
    std::shared_ptr<const Mappers> _mappers;
};

} // namespace kl
