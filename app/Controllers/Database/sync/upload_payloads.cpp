/*
 * Turns local snapshots into server JSON by passing each one, with the id mappers its relations
 * need, to the matching converter and wrapping what toJson() returns. The constructor builds one
 * set of mappers over the repositories of SqlCache, and the coroutines share it. Snapshots
 * converted without mappers go through static functions that return at once; the others return a
 * future. Some methods then adjust the result: the panel methods drop list keys, and the timeline
 * frame and queue item methods record a soft link that did not translate.
 */
#include "Controllers/Database/sync/upload_payloads.h"

#include "Controllers/Database/mappers/id_mapper.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Models/Data/cloud/awaitable.h"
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

namespace kl {

namespace {

// A repository's batch lookups behind the mapper interface (a single id is a batch of one).
template <class Repo> BatchedDriftIdMapper over(const std::shared_ptr<Repo>& repo) {
    // The lambdas hold a raw pointer and no share of ownership, so the repository must outlive the
    // mapper and every conversion still running on it. Keeping the Mappers object alive does not
    // keep the repositories alive.
    const Repo* r = repo.get();
    return BatchedDriftIdMapper(
        [r](std::vector<std::int64_t> ids) { return r->mapServerToLocalIds(std::move(ids)); },
        [r](std::vector<std::int64_t> ids) { return r->mapLocalToServerIds(std::move(ids)); });
}

// Leaves unresolvedSoft empty; a method with a soft relation adds to it afterwards, because the
// rendered JSON alone cannot tell an absent link from an untranslated one.
template <class P> ServerPayload rendered(const P& p) {
    return ServerPayload{.json = p.toJson()};
}

} // namespace

// Defined here and only declared in the header, which keeps the mapper type out of it. The
// shared_ptr member allows this, since its deleter is fixed where make_shared runs.
struct UploadPayloads::Mappers {
    explicit Mappers(const SqlCache& c)
        : brands(over(c.brandRepo)), patches(over(c.patchRepo)),
          profiles(over(c.fixtureProfileRepo)), fixtures(over(c.fixtureRepo)),
          fixtureGroups(over(c.fixtureGroupRepo)), shows(over(c.showRepo)),
          timelineRows(over(c.timelineRowRepo)), timelineFrames(over(c.timelineFrameRepo)),
          effects(over(c.effectRepo)), effectPresets(over(c.effectPresetRepo)),
          effectsPanels(over(c.effectsPanelRepo)), queuePanels(over(c.queuePlaybackPanelRepo)) {}
    BatchedDriftIdMapper brands;
    BatchedDriftIdMapper patches;
    BatchedDriftIdMapper profiles;
    BatchedDriftIdMapper fixtures;
    BatchedDriftIdMapper fixtureGroups;
    BatchedDriftIdMapper shows;
    BatchedDriftIdMapper timelineRows;
    BatchedDriftIdMapper timelineFrames;
    BatchedDriftIdMapper effects;
    BatchedDriftIdMapper effectPresets;
    BatchedDriftIdMapper effectsPanels;
    BatchedDriftIdMapper queuePanels;
};

// Stores the address of the cache without owning it, so the cache must outlive this object. Copies
// of an UploadPayloads share the same mappers.
UploadPayloads::UploadPayloads(const SqlCache& c)
    : cache(&c), _mappers(std::make_shared<const Mappers>(c)) {}

ServerPayload UploadPayloads::brand(const BrandSnapshot& s) {
    return rendered(BrandSnapshotToPayload::toServerPayload(s));
}

QFuture<ServerPayload> UploadPayloads::patch(PatchSnapshot s) const {
    // This copy of the shared_ptr lives in the coroutine frame and keeps the mappers alive across
    // the co_await, even if the UploadPayloads object is destroyed meanwhile. The snapshot is
    // taken by value for the same reason. The other coroutines below follow this pattern: after
    // the first suspension they use m and not the members, and a new one must do the same.
    const auto m = _mappers;
    co_return rendered(co_await PatchSnapshotToPayload::toServerPayload(std::move(s), m->fixtures,
                                                                        m->fixtureGroups));
}

QFuture<ServerPayload> UploadPayloads::fixtureProfile(FixtureProfileSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(
        co_await FixtureProfileSnapshotToPayload::toServerPayload(std::move(s), m->fixtures));
}

QFuture<ServerPayload> UploadPayloads::fixture(FixtureSnapshot s, bool withBrand) const {
    const auto m = _mappers;
    // The brand mapper goes in as a pointer because it may be left out: null makes the converter
    // omit the brand. The pointer leads into the object that m keeps alive.
    co_return rendered(co_await FixtureSnapshotToPayload::toServerPayload(
        std::move(s), m->fixtures, m->patches, m->profiles, withBrand ? &m->brands : nullptr));
}

QFuture<ServerPayload> UploadPayloads::fixtureGroup(FixtureGroupSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(co_await FixtureGroupSnapshotToPayload::toServerPayload(
        std::move(s), m->fixtures, m->patches));
}

QFuture<ServerPayload> UploadPayloads::show(ShowSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(
        co_await ShowSnapshotToPayload::toServerPayload(std::move(s), m->patches, m->timelineRows));
}

QFuture<ServerPayload> UploadPayloads::timelineRow(TimelineRowSnapshot s) const {
    const auto m = _mappers;
    // The mappers passed here all have the same type, so swapping two of them still compiles but
    // looks ids up in the wrong table. Keep the order of the converter's parameters.
    co_return rendered(co_await TimelineRowSnapshotToPayload::toServerPayload(
        std::move(s), m->fixtureGroups, m->fixtures, m->shows, m->timelineFrames));
}

QFuture<ServerPayload> UploadPayloads::timelineFrame(TimelineFrameSnapshot s) const {
    const auto m = _mappers;
    // Must be read before s is moved into the converter. It separates a frame that has no preset,
    // where nothing is listed, from one whose preset has local id 7 but no server id: there
    // p.sourcePresetId is empty and "source_preset_id" goes into unresolvedSoft.
    const bool hasPreset = s.sourcePresetLocalId.has_value();
    const TimelineFramePayload p = co_await TimelineFrameSnapshotToPayload::toServerPayload(
        std::move(s), m->effects, m->effectPresets, m->timelineRows);
    ServerPayload out = rendered(p);
    // Soft: a preset not yet uploaded is left out, and an update must not clear the link.
    if (hasPreset && !p.sourcePresetId) out.unresolvedSoft.push_back("source_preset_id");
    co_return out;
}

QFuture<ServerPayload> UploadPayloads::effect(EffectSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(co_await EffectSnapshotToPayload::toServerPayload(std::move(s), m->effects));
}

QFuture<ServerPayload> UploadPayloads::effectPreset(EffectPresetSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(
        co_await EffectPresetSnapshotToPayload::toServerPayload(std::move(s), m->effects));
}

// The local preset row carries no creator, so the caller has to supply one.
ServerPayload UploadPayloads::panelItemPreset(const PanelItemPresetSnapshot& s,
                                              const std::optional<QString>& creatorId) {
    return rendered(PanelItemPresetSnapshotToPayload::toServerPayload(s, creatorId));
}

QFuture<ServerPayload> UploadPayloads::effectsPanel(EffectsPanelSnapshot s) const {
    const auto m = _mappers;
    ServerPayload out =
        rendered(co_await EffectsPanelSnapshotToPayload::toServerPayload(std::move(s), m->patches));
    // Shows and items are rendered from their own side, by effectsPanelShow and effectsPanelItem,
    // which take the panel mapper. Erasing a key that is absent does nothing, so a panel rendered
    // without these lists passes too.
    out.json.erase("show_ids");
    out.json.erase("panel_item_ids");
    co_return out;
}

QFuture<ServerPayload> UploadPayloads::effectsPanelShow(EffectsPanelShowSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(co_await EffectsPanelShowSnapshotToPayload::toServerPayload(
        std::move(s), m->effectsPanels, m->shows));
}

QFuture<ServerPayload> UploadPayloads::effectsPanelItem(EffectsPanelItemSnapshot s) const {
    const auto m = _mappers;
    co_return rendered(co_await EffectsPanelItemSnapshotToPayload::toServerPayload(
        std::move(s), m->effectsPanels, m->effects, m->fixtures, m->fixtureGroups));
}

QFuture<ServerPayload> UploadPayloads::queuePlaybackPanel(QueuePlaybackPanelSnapshot s) const {
    const auto m = _mappers;
    ServerPayload out = rendered(
        co_await QueuePlaybackPanelSnapshotToPayload::toServerPayload(std::move(s), m->patches));
    // Only the item list is dropped here; a queue refers to shows through its items, each with its
    // own showLocalId.
    out.json.erase("panel_item_ids");
    co_return out;
}

QFuture<QString> UploadPayloads::remapEffectsFixtureIds(std::optional<QString> effectsJson) const {
    const auto m = _mappers;
    // Uses the same fixture mapper as the row conversions, so an id inside the document and one in
    // a relation column translate alike.
    co_return co_await payload::remapEffectsFixtureIdsToServer(m->fixtures, std::move(effectsJson));
}

QFuture<ServerPayload>
UploadPayloads::queuePlaybackPanelItem(QueuePlaybackPanelItemSnapshot s) const {
    const auto m = _mappers;
    // Taken before the move, as in timelineFrame. Without it, an item that never had a show would
    // look the same as one whose show is still waiting for its server id, since p.showId is empty
    // in both cases.
    const bool hasShow = s.showLocalId.has_value();
    const QueuePlaybackPanelItemPayload p =
        co_await QueuePlaybackPanelItemSnapshotToPayload::toServerPayload(
            std::move(s), m->queuePanels, m->fixtureGroups, m->fixtures, m->shows);
    ServerPayload out = rendered(p);
    // Soft: a show not yet uploaded is left out, and an update must not clear the link.
    if (hasShow && !p.showId) out.unresolvedSoft.push_back("show_id");
    co_return out;
}

ServerPayload UploadPayloads::playbackFile(const PlaybackFileSnapshot& s) {
    return rendered(PlaybackFileSnapshotToPayload::toServerPayload(s));
}

} // namespace kl
