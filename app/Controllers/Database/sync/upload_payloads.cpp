#include "Controllers/Database/sync/upload_payloads.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sync/awaitable.h"
#include "Controllers/Database/sync/exceptions.h"

#include <set>

namespace kl {

namespace {

Json text(const QString& s) {
    return s.toStdString();
}
Json text(const std::optional<QString>& s) {
    return s ? Json(s->toStdString()) : Json();
}
Json stamp(const std::optional<DateTime>& t) {
    return t ? Json(t->toIso8601()) : Json();
}
template <class T> Json opt(const std::optional<T>& v) {
    return v ? Json(*v) : Json();
}

MissingDependencyException missing(std::int64_t localId, const QString& dependency,
                                   const std::optional<QString>& dependent) {
    if (dependent) return MissingDependencyException::upload(localId, dependency, *dependent);
    return MissingDependencyException(dependency + QStringLiteral(" with localId ") +
                                      QString::number(localId) +
                                      QStringLiteral(" has not been synced to server yet"));
}

template <class Repo>
QFuture<std::int64_t> required(const Repo* repo, std::int64_t localId, QString dependency,
                               std::optional<QString> dependent = std::nullopt) {
    const auto sid = co_await repo->getServerId(localId);
    if (!sid) throw missing(localId, dependency, dependent);
    co_return *sid;
}

template <class Repo>
QFuture<Json> optional(const Repo* repo, std::optional<std::int64_t> localId, QString dependency,
                       std::optional<QString> dependent = std::nullopt) {
    if (!localId) co_return Json();
    co_return Json(co_await required(repo, *localId, dependency, dependent));
}

// Absent, or the server ids in the list's order; the first unsynced member raises.
template <class Repo>
QFuture<Json> list(const Repo* repo, std::optional<std::vector<std::int64_t>> ids,
                   QString dependency, bool emptyAsList = false) {
    if (!ids || ids->empty()) co_return emptyAsList ? Json::array() : Json();
    const IdMap map = co_await repo->mapLocalToServerIds(*ids);
    Json out = Json::array();
    for (const std::int64_t id : *ids) {
        const auto it = map.find(id);
        if (it == map.end()) throw missing(id, dependency, std::nullopt);
        out.push_back(it->second);
    }
    co_return out;
}

} // namespace

ServerPayload UploadPayloads::brand(const BrandSnapshot& s) {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["esta_manufacturer_code"] = opt(s.estaManufacturerCode);
    return p;
}

QFuture<ServerPayload> UploadPayloads::patch(PatchSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_on"] = stamp(s.createdOn);
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["fixture_ids"] = co_await list(cache->fixtureRepo.get(), s.fixtureIds, "Fixture");
    p.json["fixture_group_ids"] =
        co_await list(cache->fixtureGroupRepo.get(), s.fixtureGroupIds, "FixtureGroup");
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::fixtureProfile(FixtureProfileSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["channels"] = text(s.channelsJson);
    p.json["color_mode"] = text(s.colorMode);
    p.json["is_template"] = s.isTemplate;
    p.json["fixture_id"] = co_await optional(cache->fixtureRepo.get(), s.fixtureLocalId, "Fixture");
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_on"] = stamp(s.createdOn);
    p.json["name"] = text(s.name);
    p.json["shared"] = s.shared;
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["verified"] = s.verified;
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::fixture(FixtureSnapshot s, bool withBrand) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["created_on"] = stamp(s.createdOn);
    p.json["brand_id"] = Json();
    if (withBrand)
        p.json["brand_id"] = co_await optional(cache->brandRepo.get(), s.brandId, "Brand");
    p.json["active_profile_id"] =
        co_await optional(cache->fixtureProfileRepo.get(), s.activeProfileId, "Profile");
    p.json["parent_fixture_id"] =
        co_await optional(cache->fixtureRepo.get(), s.parentFixtureId, "Parent fixture");
    p.json["created_by_id"] = text(s.createdById);
    p.json["starting_dmx_address"] = opt(s.startingDmxAddress);
    p.json["patch_id"] = co_await optional(cache->patchRepo.get(), s.patchId, "Patch");
    p.json["universe"] = opt(s.universe);
    p.json["unique_dmx_id"] = text(s.uniqueDmxId);
    p.json["device_mac"] = text(s.deviceMac);
    p.json["device_port_index"] = opt(s.devicePortIndex);
    p.json["shared"] = s.shared;
    p.json["deprecated"] = s.isDeprecated;
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["verified"] = s.verified;
    p.json["rdm_device_model"] = opt(s.rdmDeviceModel);
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::fixtureGroup(FixtureGroupSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["patch_id"] = Json();
    if (s.patchLocalId != 0)
        p.json["patch_id"] = co_await required(cache->patchRepo.get(), s.patchLocalId, "Patch");
    p.json["fixture_ids"] = co_await list(cache->fixtureRepo.get(), s.fixtureIds, "Fixture", true);
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::show(ShowSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["bpm_mode"] = s.bpmMode;
    p.json["default_universe"] = s.defaultUniverse;
    p.json["default_frame_time"] = s.defaultFrameTime;
    p.json["patch_id"] = co_await required(cache->patchRepo.get(), s.patchLocalId, "Patch");
    p.json["total_time"] = s.totalTime;
    p.json["playback_rate"] = s.playbackRate;
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_on"] = stamp(s.createdOn);
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["timeline_row_ids"] =
        co_await list(cache->timelineRowRepo.get(), s.timelineRowIds, "TimelineRow");
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::timelineRow(TimelineRowSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["show_id"] = co_await required(cache->showRepo.get(), s.showLocalId, "Show");
    p.json["fixture_group_id"] =
        co_await optional(cache->fixtureGroupRepo.get(), s.fixtureGroupLocalId, "FixtureGroup");
    p.json["fixture_id"] = co_await optional(cache->fixtureRepo.get(), s.fixtureLocalId, "Fixture");
    p.json["layout_index"] = s.layoutIndex;
    p.json["name"] = text(s.name);
    p.json["created_by_id"] = text(s.createdById);
    p.json["updated_on"] = stamp(s.updatedOn);
    p.json["timeline_frame_ids"] =
        co_await list(cache->timelineFrameRepo.get(), s.timelineFrameIds, "TimelineFrame");
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::timelineFrame(TimelineFrameSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["effect_id"] = co_await required(cache->effectRepo.get(), s.effectLocalId, "Effect");
    p.json["timeline_row_id"] =
        co_await required(cache->timelineRowRepo.get(), s.timelineRowLocalId, "TimelineRow");
    p.json["name"] = text(s.name);
    p.json["frame_index"] = s.layoutIndex;
    p.json["duration"] = s.duration;
    // Soft: a preset not yet uploaded leaves the key out.
    Json preset;
    if (s.sourcePresetLocalId) {
        const auto sid = co_await cache->effectPresetRepo->getServerId(*s.sourcePresetLocalId);
        if (sid)
            preset = *sid;
        else
            p.unresolvedSoft.push_back("source_preset_id");
    }
    p.json["source_preset_id"] = preset;
    p.json["is_placeholder"] = false;
    p.json["created_by_id"] = text(s.createdById);
    p.json["updated_on"] = stamp(s.updatedOn);
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::effect(EffectSnapshot s) const {
    const auto* repo = cache->effectRepo.get();
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["effect_type"] = text(s.type);
    p.json["channel_updates"] = text(s.channelUpdates);
    p.json["duration"] = s.duration;
    p.json["sequence_parent_id"] =
        co_await optional(repo, s.sequenceLocalId, "Parent sequence effect");
    p.json["sequence_index"] = opt(s.sequenceIndex);
    p.json["fade_from_id"] = co_await optional(repo, s.fadeFromLocalId, "FadeFrom effect");
    p.json["fade_to_id"] = co_await optional(repo, s.fadeToLocalId, "FadeTo effect");
    p.json["created_by_id"] = text(s.createdById);
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::effectPreset(EffectPresetSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["effect_id"] = co_await required(cache->effectRepo.get(), s.effectLocalId, "effect",
                                            QStringLiteral("effect_preset"));
    p.json["name"] = text(s.name);
    p.json["category"] = text(s.category);
    p.json["duration"] = s.duration;
    p.json["created_by_id"] = text(s.createdById);
    p.json["updated_on"] = stamp(s.updatedOn);
    co_return p;
}

ServerPayload UploadPayloads::panelItemPreset(const PanelItemPresetSnapshot& s,
                                              const std::optional<QString>& creatorId) {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["item_type"] = text(s.itemType);
    p.json["panel_ui"] = text(s.panelUIJson);
    p.json["channel_updates"] = text(s.channelUpdatesJson);
    p.json["category"] = text(s.category);
    p.json["created_by_id"] = text(creatorId);
    p.json["created_at"] = stamp(s.createdOn);
    p.json["updated_at"] = stamp(s.updatedOn);
    return p;
}

QFuture<ServerPayload> UploadPayloads::effectsPanel(EffectsPanelSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["patch_id"] = co_await required(cache->patchRepo.get(), s.patchLocalId, "patch",
                                           QStringLiteral("effects_panel"));
    p.json["tempo"] = s.tempo;
    p.json["type"] = text(s.type);
    p.json["repeat"] = s.repeat;
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_on"] = stamp(s.createdOn);
    p.json["updated_on"] = stamp(s.updatedOn);
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::effectsPanelShow(EffectsPanelShowSnapshot s) const {
    ServerPayload p;
    p.json["effects_panel_id"] =
        co_await required(cache->effectsPanelRepo.get(), s.effectsPanelLocalId, "EffectsPanel");
    p.json["show_id"] = co_await required(cache->showRepo.get(), s.showLocalId, "Show");
    p.json["layout_index"] = s.orderIndex;
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::effectsPanelItem(EffectsPanelItemSnapshot s) const {
    const QString dependent = QStringLiteral("effects_panel_item");
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["effects_panel_id"] = co_await required(
        cache->effectsPanelRepo.get(), s.effectsPanelLocalId, "effects_panel", dependent);
    p.json["effect_id"] =
        co_await required(cache->effectRepo.get(), s.effectLocalId, "effect", dependent);
    p.json["name"] = text(s.name);
    p.json["layout_index"] = s.layoutIndex;
    p.json["slider"] = s.slider;
    p.json["latch"] = s.latch;
    p.json["panel_ui"] = text(s.panelUIJson);
    p.json["target_fixture_id"] =
        co_await optional(cache->fixtureRepo.get(), s.fixtureLocalId, "fixture", dependent);
    p.json["target_fixture_group_id"] = co_await optional(
        cache->fixtureGroupRepo.get(), s.fixtureGroupLocalId, "fixture_group", dependent);
    p.json["inhibitor"] = s.inhibitor;
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_on"] = stamp(s.createdOn);
    p.json["updated_on"] = stamp(s.updatedOn);
    co_return p;
}

QFuture<ServerPayload> UploadPayloads::queuePlaybackPanel(QueuePlaybackPanelSnapshot s) const {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["patch_id"] = co_await required(cache->patchRepo.get(), s.patchLocalId, "patch",
                                           QStringLiteral("queue_playback_panel"));
    p.json["panel_ui"] = text(s.panelUIJson);
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_at"] = stamp(s.createdOn);
    p.json["updated_at"] = stamp(s.updatedOn);
    co_return p;
}

QFuture<QString> UploadPayloads::remapEffectsFixtureIds(std::optional<QString> effectsJson) const {
    if (!effectsJson) co_return QStringLiteral("[]");
    const auto doc = json::tryParseText(effectsJson->toStdString());
    if (!doc || !doc->is_array()) co_return *effectsJson;
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> seen;
    for (const Json& e : *doc) {
        if (!e.is_object()) continue;
        const auto it = e.find("fixture_id");
        if (it == e.end() || !it->is_number_integer()) continue;
        const auto id = it->get<std::int64_t>();
        if (seen.insert(id).second) ids.push_back(id);
    }
    if (ids.empty()) co_return *effectsJson;
    const IdMap map = co_await cache->fixtureRepo->mapLocalToServerIds(ids);
    for (const std::int64_t id : ids)
        if (!map.count(id))
            throw MissingDependencyException::upload(id, QStringLiteral("fixture"),
                                                     QStringLiteral("queue_playback_panel_item"));
    Json out = Json::array();
    for (const Json& e : *doc) {
        if (!e.is_object()) continue;
        Json copy = e;
        const auto it = copy.find("fixture_id");
        if (it != copy.end() && !it->is_null()) {
            if (!it->is_number_integer())
                throw std::runtime_error("type error: fixture_id in an effects entry is " +
                                         json::typeName(*it));
            *it = map.at(it->get<std::int64_t>());
        }
        out.push_back(std::move(copy));
    }
    co_return json::dumpCompact(out);
}

QFuture<ServerPayload>
UploadPayloads::queuePlaybackPanelItem(QueuePlaybackPanelItemSnapshot s) const {
    const QString dependent = QStringLiteral("queue_playback_panel_item");
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["queue_playback_panel_id"] = co_await required(
        cache->queuePlaybackPanelRepo.get(), s.panelLocalId, "queue_playback_panel", dependent);
    p.json["name"] = text(s.name);
    p.json["type"] = text(s.type);
    p.json["target_all_fixtures"] = s.targetsAllFixtures;
    p.json["fixture_group_id"] = Json();
    if (!s.targetsAllFixtures)
        p.json["fixture_group_id"] = co_await optional(
            cache->fixtureGroupRepo.get(), s.fixtureGroupLocalId, "fixture_group", dependent);
    p.json["effects"] = text(co_await remapEffectsFixtureIds(s.effectsJson));
    Json show;
    if (s.showLocalId) {
        const auto sid = co_await cache->showRepo->getServerId(*s.showLocalId);
        if (sid)
            show = *sid;
        else
            p.unresolvedSoft.push_back("show_id");
    }
    p.json["show_id"] = show;
    p.json["icon_data"] = text(s.iconDataJson);
    p.json["solo_mode"] = s.soloMode;
    p.json["solo_by_category"] = s.soloByCategory;
    p.json["fade_in_time"] = s.fadeInTime;
    p.json["fade_out_time"] = s.fadeOutTime;
    p.json["category"] = text(s.category);
    p.json["order_index"] = s.orderIndex;
    p.json["inhibitor"] = s.inhibitor;
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_at"] = stamp(s.createdOn);
    p.json["updated_at"] = stamp(s.updatedOn);
    co_return p;
}

ServerPayload UploadPayloads::playbackFile(const PlaybackFileSnapshot& s) {
    ServerPayload p;
    p.json["id"] = opt(s.serverId);
    p.json["name"] = text(s.name);
    p.json["frame_count"] = s.frameCount;
    p.json["filename"] = text(s.filename);
    p.json["recording_length"] = s.recordingLength;
    p.json["notes"] = text(s.notes);
    p.json["created_by_id"] = text(s.createdById);
    p.json["created_on"] = stamp(s.createdOn);
    return p;
}

} // namespace kl
