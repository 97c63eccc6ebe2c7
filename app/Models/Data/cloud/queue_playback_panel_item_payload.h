#pragma once
// QueuePlaybackPanelItemPayload: One cue tile of a queue playback panel; `effects` carries fixture
// server ids inside. One row of the cloud table as it travels over the GraphQL API: snake_case
// keys, server ids in every relation. Reader defaults and writer key order follow the field list
// below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"

namespace kl {

struct QueuePlaybackPanelItemPayload {
    std::optional<std::int64_t> id;
    std::int64_t queuePlaybackPanelId = 0;
    QString name = QStringLiteral("Unnamed Item");
    QString type = QStringLiteral("fader");
    std::optional<QString> effects;
    std::optional<QString> iconData;
    bool soloMode = false;
    bool soloByCategory = false;
    std::int64_t fadeInTime = 0;
    std::int64_t fadeOutTime = 0;
    QString category = QStringLiteral("Main");
    std::optional<std::int64_t> fixtureGroupId;
    bool targetAllFixtures = false;
    std::int64_t orderIndex = 0;
    std::optional<std::int64_t> showId;
    std::optional<bool> inhibitor;
    std::optional<QString> createdById;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;

    template <class V> static void fields(V& v) {
        v.optInt("id", &QueuePlaybackPanelItemPayload::id);
        v.required("queue_playback_panel_id", &QueuePlaybackPanelItemPayload::queuePlaybackPanelId);
        v.text("name", &QueuePlaybackPanelItemPayload::name, "Unnamed Item");
        v.text("type", &QueuePlaybackPanelItemPayload::type, "fader");
        v.jsonText("effects", &QueuePlaybackPanelItemPayload::effects);
        v.jsonText("icon_data", &QueuePlaybackPanelItemPayload::iconData);
        v.boolean("solo_mode", &QueuePlaybackPanelItemPayload::soloMode, false);
        v.boolean("solo_by_category", &QueuePlaybackPanelItemPayload::soloByCategory, false);
        v.integer("fade_in_time", &QueuePlaybackPanelItemPayload::fadeInTime, 0);
        v.integer("fade_out_time", &QueuePlaybackPanelItemPayload::fadeOutTime, 0);
        v.text("category", &QueuePlaybackPanelItemPayload::category, "Main");
        v.optInt("fixture_group_id", &QueuePlaybackPanelItemPayload::fixtureGroupId);
        v.boolean("target_all_fixtures", &QueuePlaybackPanelItemPayload::targetAllFixtures, false);
        v.integer("order_index", &QueuePlaybackPanelItemPayload::orderIndex, 0);
        v.optInt("show_id", &QueuePlaybackPanelItemPayload::showId);
        v.optBool("inhibitor", &QueuePlaybackPanelItemPayload::inhibitor);
        v.optText("created_by_id", &QueuePlaybackPanelItemPayload::createdById);
        v.optDate("created_at", &QueuePlaybackPanelItemPayload::createdAt);
        v.optDate("updated_at", &QueuePlaybackPanelItemPayload::updatedAt);
    }
    static QueuePlaybackPanelItemPayload fromJson(const Json& row) {
        return payload::read<QueuePlaybackPanelItemPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("QueuePlaybackPanelItemPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"panelId", payload::show(queuePlaybackPanelId)},
                                  {"type", payload::show(type)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct QueuePlaybackPanelItemPayloadToSnapshot {
    static QueuePlaybackPanelItemSnapshot
    toLocalSnapshot(const QueuePlaybackPanelItemPayload& p, std::optional<std::int64_t> localId,
                    const PreloadedIdMapper& panels, const PreloadedIdMapper& fixtureGroups,
                    const PreloadedIdMapper& fixtures, const PreloadedIdMapper& shows,
                    bool requireAllFixtures = true);
};

namespace payload {
// The distinct integer "fixture_id" values of the object entries of an effects document, in
// order of first appearance; nothing for text that is not a JSON array.
IdList effectsFixtureIds(const std::optional<QString>& effectsJson);
// The effects document with its fixture server ids replaced by local ids. With `requireAll`,
// an id without a local fixture raises MissingDependencyException; without it, that entry
// loses its "fixture_id" (a server id must never pass for a local one) and the drop is logged.
// Text that is not a JSON array, or that names no fixture, passes unchanged.
std::optional<QString> remapEffectsFixtureIdsToLocal(const std::optional<QString>& effectsJson,
                                                     const PreloadedIdMapper& fixtures,
                                                     bool requireAll);
} // namespace payload

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct QueuePlaybackPanelItemSnapshotToPayload {
    static QFuture<QueuePlaybackPanelItemPayload>
    toServerPayload(QueuePlaybackPanelItemSnapshot s, const IdMapper& panels,
                    const IdMapper& fixtureGroups, const IdMapper& fixtures, const IdMapper& shows);
};

} // namespace kl
