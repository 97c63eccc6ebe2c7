/*
 * Converts one queue playback panel item between its cloud form and its local snapshot, swapping
 * server ids and local ids on the way. Download runs synchronously on preloaded id maps; upload is
 * a coroutine that awaits one lookup after another. Fixture ids need extra work because they sit
 * inside the effects JSON text, so the download side parses that text, swaps the ids and writes it
 * out again. Plain fields are copied across, and a relation that must resolve but cannot ends the
 * conversion with an exception.
 */
#include "Models/Data/cloud/queue_playback_panel_item_payload.h"

#include "Models/Data/cloud/awaitable.h"

#include "Controllers/Helpers/logs.h"

#include <set>

namespace kl {

namespace payload {

namespace {
// Accepts signed and unsigned JSON integers; a float such as 7.0 or a string such as "7" does not
// count as an id.
bool isIntegerId(const Json& v) {
    return v.is_number_integer() || v.is_number_unsigned();
}
} // namespace

// Absent text, text that does not parse and a non-array document all give the same empty list, so
// a caller cannot tell them apart from effects without fixtures.
IdList effectsFixtureIds(const std::optional<QString>& effectsJson) {
    if (!effectsJson) return {};
    const auto doc = json::tryParseText(effectsJson->toStdString());
    if (!doc || !doc->is_array()) return {};
    return fixtureIdsOfEffects(*doc);
}

// Example with requireAll false, where server id 7 is local 3 and 9 has no local fixture:
// [{"fixture_id":7,"x":1},{"fixture_id":9}] becomes [{"fixture_id":3,"x":1},{}], and 9 is logged.
std::optional<QString> remapEffectsFixtureIdsToLocal(const std::optional<QString>& effectsJson,
                                                     const PreloadedIdMapper& fixtures,
                                                     bool requireAll) {
    if (!effectsJson) return std::nullopt;
    const auto doc = json::tryParseText(effectsJson->toStdString());
    if (!doc || !doc->is_array()) return effectsJson;
    const IdList collected = effectsFixtureIds(effectsJson);
    // Returning the input here keeps the stored text exactly as received, without a pass through
    // dump().
    if (collected.empty()) return effectsJson;
    // Checked before anything is rebuilt: the first id in the list without a local fixture raises,
    // so no partly translated document gets out.
    if (requireAll)
        for (auto id : collected)
            if (!fixtures.localIdOf(id))
                throw MissingDependencyException::download(
                    id, QStringLiteral("fixture"), QStringLiteral("queue_playback_panel_item"));
    Json out = Json::array();
    IdList dropped;
    for (const auto& e : *doc) {
        // Entries that are not objects are left out, so the result can be shorter than the input
        // array.
        if (!e.is_object()) continue;
        Json entry = Json::object();
        for (auto it = e.begin(); it != e.end(); ++it) {
            // Other keys are copied as they are, and so is a null fixture_id, which names no
            // fixture to translate.
            if (it.key() != "fixture_id" || it->is_null()) {
                entry[it.key()] = it.value();
                continue;
            }
            if (!isIntegerId(*it)) throw MapTypeError("fixture_id", "int", json::typeName(*it));
            const auto serverId = it->get<std::int64_t>();
            if (auto local = fixtures.localIdOf(serverId))
                entry[it.key()] = *local;
            else
                dropped.push_back(serverId);
        }
        out.push_back(std::move(entry));
    }
    // An id missing in several entries is listed once for each of them.
    if (!dropped.empty()) {
        QStringList ids;
        for (auto id : dropped)
            ids << QString::number(id);
        Logs::warn.print(QStringLiteral("QP panel item effects: dropped fixture ids without a "
                                        "local fixture (serverIds: %1)")
                             .arg(ids.join(QStringLiteral(", "))),
                         {.name = QStringLiteral("SyncIngest")});
    }
    return QString::fromStdString(out.dump());
}

} // namespace payload

QueuePlaybackPanelItemSnapshot QueuePlaybackPanelItemPayloadToSnapshot::toLocalSnapshot(
    const QueuePlaybackPanelItemPayload& p, std::optional<std::int64_t> localId,
    const PreloadedIdMapper& panels, const PreloadedIdMapper& fixtureGroups,
    const PreloadedIdMapper& fixtures, const PreloadedIdMapper& shows, bool requireAllFixtures) {
    const auto type = std::optional<QString>(QStringLiteral("queue_playback_panel_item"));
    QueuePlaybackPanelItemSnapshot s;
    // 0 marks a row that has no local id yet.
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.panelLocalId =
        payload::requireLocal(panels, p.queuePlaybackPanelId, "queue_playback_panel", type);
    // A group id of 0 is the older form of "every fixture".
    s.targetsAllFixtures = p.targetAllFixtures || (p.fixtureGroupId && *p.fixtureGroupId == 0);
    // Skipping the lookup keeps a group id of 0 from being searched for as a real group. With
    // p.fixtureGroupId 0 and p.targetAllFixtures false, the snapshot targets all fixtures and its
    // group id is left unset.
    if (!s.targetsAllFixtures)
        s.fixtureGroupLocalId =
            payload::optionalLocal(fixtureGroups, p.fixtureGroupId, "fixture_group", type);
    s.effectsJson = payload::remapEffectsFixtureIdsToLocal(p.effects, fixtures, requireAllFixtures);
    s.showLocalId = payload::optionalLocal(shows, p.showId, "show", type);
    s.name = p.name;
    s.type = p.type;
    s.iconDataJson = p.iconData;
    s.soloMode = p.soloMode;
    s.soloByCategory = p.soloByCategory;
    // The payload holds 64-bit integers and the snapshot gets an int, so times and order index
    // must fit that range.
    s.fadeInTime = int(p.fadeInTime);
    s.fadeOutTime = int(p.fadeOutTime);
    s.category = p.category;
    s.orderIndex = int(p.orderIndex);
    // An explicit value wins, even false; only when the key is absent is the flag derived from the
    // icon data.
    s.inhibitor = p.inhibitor ? *p.inhibitor : payload::inhibitFromUiJson(p.iconData);
    s.createdById = p.createdById;
    s.createdOn = p.createdAt;
    s.updatedOn = p.updatedAt;
    return s;
}

// The snapshot is taken by value so that it lives in the coroutine frame across suspensions; the
// mappers are only referenced.
QFuture<QueuePlaybackPanelItemPayload> QueuePlaybackPanelItemSnapshotToPayload::toServerPayload(
    QueuePlaybackPanelItemSnapshot s, const IdMapper& panels, const IdMapper& fixtureGroups,
    const IdMapper& fixtures, const IdMapper& shows) {
    const QString dependent = QStringLiteral("queue_playback_panel_item");
    QueuePlaybackPanelItemPayload p;
    p.id = s.serverId;
    p.queuePlaybackPanelId = co_await payload::requireServer(
        panels, s.panelLocalId, QStringLiteral("queue_playback_panel"), dependent);
    p.name = s.name;
    p.type = s.type;
    p.targetAllFixtures = s.targetsAllFixtures;
    // Every fixture is the target: the group is not sent, whatever the row still holds.
    if (!s.targetsAllFixtures)
        p.fixtureGroupId = co_await payload::optionalServer(
            fixtureGroups, s.fixtureGroupLocalId, QStringLiteral("fixture_group"), dependent);
    p.effects = co_await payload::remapEffectsFixtureIdsToServer(fixtures, s.effectsJson);
    // A set show id must resolve on download, whereas this lookup is given no target or dependent
    // name to report.
    p.showId = co_await payload::softServer(shows, s.showLocalId);
    p.iconData = s.iconDataJson;
    p.soloMode = s.soloMode;
    p.soloByCategory = s.soloByCategory;
    p.fadeInTime = s.fadeInTime;
    p.fadeOutTime = s.fadeOutTime;
    p.category = s.category;
    p.orderIndex = s.orderIndex;
    p.inhibitor = s.inhibitor;
    p.createdById = s.createdById;
    p.createdAt = s.createdOn;
    p.updatedAt = s.updatedOn;
    co_return p;
}

} // namespace kl
