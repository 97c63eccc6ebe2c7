/*
 * Saves show queues, queue playback panels and recordings from the local boxes to the server. The
 * query controllers build the GraphQL documents and turn answers into objects, throwing when a
 * created row is missing or has no id. The cache controllers find the local record, read the
 * server's copy and let createOrUpdate choose between creating, doing nothing and updating. A
 * panel is saved as a list of steps run in order, so a failure ends the save but leaves the
 * earlier steps done on the server. New server ids are written back to the boxes, with the former
 * id kept as the local id.
 */
#include "Controllers/Database/legacy/legacy_panel_online.h"

#include "Controllers/Database/legacy/legacy_online_steps.h"
#include "Controllers/Database/legacy/legacy_panel_records.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/online_writes.h"

#include <algorithm>

namespace kl {

namespace L = legacy;
namespace N = legacy::net;
namespace S = legacy::selections;

namespace {

const QString kPanels = QStringLiteral("EffectsPanelQueryController");
const QString kQueue = QStringLiteral("QueuePlayback");

using legacy::net::fail;
using legacy::net::str;
using legacy::net::under;

// The error as the caller's failure.
void check(const std::optional<QString>& error) {
    if (error) fail(*error);
}

// A created entity must carry the server's id: one without has not been created.
void requireId(int id, const QString& what) {
    if (id < 1) fail(what + QStringLiteral(": the server gave no id"));
}

// Keeps a local id that is already set and otherwise falls back to the id used until now: (5, 12)
// gives 5, while (none, 12) and (0, 12) both give 12.
std::optional<int> localOf(std::optional<int> localId, int id) {
    return localId && *localId != 0 ? localId : std::optional<int>(id);
}

// Sends an explicit JSON null when there is no fixture or group. On an update this clears the
// earlier target, which leaving the variable out would not make plain.
Json nullableId(const auto& ptr) {
    return ptr ? Json(ptr->id) : Json(nullptr);
}

const QString& queueItemSelection() {
    static const QString s = QStringLiteral(
        "id name solo_mode fade_in_time fade_out_time type category effects icon_data "
        "created_at updated_at fixture_group_id order_index");
    return s;
}
// Built on first use inside the function. The text joins selections from other files, and a
// constant at namespace scope could be set up before the ones it needs.
const QString& queuePanelSelection() {
    static const QString s = QStringLiteral("id name patch { ") + OnlineSelections::patch() +
                             QStringLiteral(" } creator_id created_at updated_at panel_items { ") +
                             queueItemSelection() + QStringLiteral(" }");
    return s;
}
// Shared by the whole-panel selection and by the answers to creating and updating an item, so
// EffectsPanelItem rows have the same shape wherever they come from. A field added here is fetched
// in all of these places.
const QString& overrideSelection() {
    static const QString s = QStringLiteral("effect { ") + S::effect() +
                             QStringLiteral(" } fixture { ") + S::shortFixture() +
                             QStringLiteral(" } fixture_group { ") + S::shortGroup() +
                             QStringLiteral(" } latch id layout_index name panel_ui slider");
    return s;
}
// The queue's shows are named by id and place only, and its patch by id and name: with the
// whole show and patch trees the read costs more than the service answers, and the save needs
// no more than the places to send.
const QString& showQueueSelection() {
    static const QString s =
        QStringLiteral("created_on created_by_id id name panel_items { ") + overrideSelection() +
        QStringLiteral(" } patch { id name } shows { show { bpm_mode broadcast_mode "
                       "default_frame_time default_universe id name patch_id total_time "
                       "updated_on playback_rate auto_loop } layout_index } tempo repeat "
                       "updated_on type");
    return s;
}
const QString& playbackFileSelection() {
    static const QString s = QStringLiteral(
        "id name frame_count filename recording_length created_by_id created_on notes");
    return s;
}

// The server's row of a recording: its creation time is a time stamp, which the record does
// not keep.
ShowPlaybackFileInfo fileFromRow(Json row) {
    // The row is taken by value, so the erase leaves the caller's answer untouched. The test for
    // an object is needed because erasing by key throws on any other JSON type.
    if (row.is_object()) row.erase("created_on");
    return ShowPlaybackFileInfo::fromMap(row);
}

// Holds what creating and updating an item have in common. The effect is passed in because the two
// write it differently, and each caller adds the panel id and, for an update, the item id under
// the names its own document declares.
Json overrideVariables(const EffectsPanelItem& item, Json effect) {
    return Json{{"effect", std::move(effect)},
                {"latch", item.latch},
                {"layout_index", item.layoutIndex},
                {"name", str(item.name)},
                {"panel_ui", item.panelUI.toDatabaseMap()},
                {"slider", item.slider},
                {"target_fixture_group_id", nullableId(item.fixtureGroup)},
                {"target_fixture_id", nullableId(item.fixture)}};
}

// Serves both the creation and the update of an item, since both documents use the same insert
// field. The server's own error goes to the log, while the exception carries just the caller's
// text.
EffectsPanelItemPtr readOverride(const GraphqlResponse& reply, const QString& failure) {
    const Json* row = N::root(reply, "insert_effects_panel_items_one");
    if (!row) {
        Logs::error.print(failure, under(kPanels, reply.errorMessage.value_or(QString())));
        fail(failure);
    }
    EffectsPanelItemPtr item = EffectsPanelItem::fromMap(*row);
    requireId(item->id, failure);
    return item;
}

// Leaves out the item's own id and its panel. The creation adds the panel id and the update adds
// the item id, each matching the extra variable its document declares.
Json queueItemVariables(const QueuePlaybackPanelItem& item) {
    return Json{
        {"category", str(item.category)},
        {"effects", QueuePlaybackItemEffect::buildJSONList(item.effects)},
        {"fade_in_time", item.fadeInTime},
        {"fade_out_time", item.fadeOutTime},
        {"icon_data", item.iconData.toDatabaseMap()},
        {"name", str(item.name)},
        {"solo_mode", item.soloMode},
        {"type", str(item.type)},
        {"fixture_group_id", item.fixtureGroupId ? Json(*item.fixtureGroupId) : Json(nullptr)},
        {"order_index", item.orderIndex}};
}
// These declarations, the column list below and the map from queueItemVariables describe the same
// ten values and must agree name for name. A new column has to be added to all three, and to
// queueItemSelection if it is to be read back.
const char* const kQueueItemVariables =
    "$category: String!, $effects: jsonb!, $fade_in_time: Int!, $fade_out_time: Int!, "
    "$icon_data: jsonb!, $name: String!, $solo_mode: Boolean!, $type: String!, "
    "$fixture_group_id: Int = null, $order_index: Int!";
// Used both as the object of the insert and as the _set of the update. fixture_group_id is always
// among the values, so an item without a group sends null and loses an earlier one.
const char* const kQueueItemColumns =
    "category: $category, effects: $effects, fade_in_time: $fade_in_time, fade_out_time: "
    "$fade_out_time, icon_data: $icon_data, name: $name, solo_mode: $solo_mode, order_index: "
    "$order_index, type: $type, fixture_group_id: $fixture_group_id";

// A read for a save: a failed answer fails, so the save does not create what the server may
// well have; an answer without the row means the server lacks it.
const Json* strictRow(const GraphqlResponse& reply, const char* field) {
    // Keeps two cases apart that N::root alone gives as the same null pointer: an answer with an
    // error throws here, and a null result means that the answer came without the row.
    if (reply.hasError()) fail(*reply.errorMessage);
    return N::root(reply, field);
}

// The record that stands for `id` keeps it as its local id and takes the server's id: done
// as soon as the server has created the entity, before anything else can fail.
void rekeyNow(CacheBoxStore& store, int type, int localField, int oldId, int newId) {
    auto box = store.box(L::boxNameOf(type));
    const auto key = L::findRecord(*box, type, oldId);
    // With no record left for the old id there is nothing to re-key, and the save goes on.
    if (!key) return;
    BoxValue rec = *box->get(*key);
    // Position 0 is the record's id. The box key is not touched, so references to the record by
    // key stay valid.
    rec.items[0] = BoxValue::integer(newId);
    // The first local id wins. A record with id 12 and no local id that is created as 340 ends
    // with id 340 and local id 12; had it already held local id 5, that 5 would stay.
    const BoxValue& local = rec.items[std::size_t(localField)];
    if (local.kind != BoxValue::Kind::integer || local.i == 0)
        rec.items[std::size_t(localField)] = BoxValue::integer(oldId);
    box->put(*key, rec);
}

} // namespace

// ---- show queues ----

QFuture<EffectsPanelPtr>
EffectsPanelQueryController::createEffectsPanelOnline(const GraphqlClientHolder& db,
                                                      const EffectsPanelData& panel) {
    // Covers the panel's own columns only. Its shows and items need the new panel id, so
    // savePanelOnline sends them afterwards. $patch_id is declared Int! and cannot be null, so a
    // panel without a patch sends 0.
    const Json vars{{"name", str(panel.name)},
                    {"patch_id", panel.patch ? panel.patch->id : 0},
                    {"type", str(panel.type)},
                    {"repeat", panel.repeat},
                    {"tempo", panel.tempo}};
    const QString doc =
        QStringLiteral("mutation CreateEffectsPanel($name: String!, $patch_id: Int!, $type: "
                       "String!, $repeat: Int!, $tempo: Int!) { insert_effects_panels_one(object: "
                       "{name: $name, patch_id: $patch_id, type: $type, repeat: $repeat, tempo: "
                       "$tempo}) { ") +
        showQueueSelection() + QStringLiteral(" } }");
    return N::send(db, N::mutation(QStringLiteral("CreateEffectsPanel"), doc, vars))
        .then([](const GraphqlResponse& reply) {
            // Null for a failed answer and for one without the row, and both end in the same
            // exception; the log entry holds the server's text if there is one.
            const Json* row = N::root(reply, "insert_effects_panels_one");
            if (!row) {
                Logs::error.print("Failed to create effects panel",
                                  under(kPanels, reply.errorMessage.value_or(QString())));
                fail(QStringLiteral("Failed to create effects panel"));
            }
            EffectsPanelPtr created = EffectsPanelData::fromMap(*row);
            requireId(created->id, QStringLiteral("Failed to create effects panel"));
            return created;
        });
}

QFuture<std::optional<QString>>
EffectsPanelQueryController::updateEffectsPanelOnline(const GraphqlClientHolder& db,
                                                      const EffectsPanelData& panel) {
    // Only name, repeat and tempo go up; the type and the patch are set at creation. A refusal
    // comes back as a text value, so a caller that runs this as a step has to pass it through
    // check.
    return N::errorOf(
        db, N::mutation(QStringLiteral("UpdateEffectsPanel"),
                        QStringLiteral("mutation UpdateEffectsPanel($panel_id: Int!, $name: "
                                       "String!, $repeat: Int!, $tempo: Int!) { "
                                       "update_effects_panels_by_pk(pk_columns: {id: $panel_id}, "
                                       "_set: {name: $name, repeat: $repeat, tempo: $tempo}) { id "
                                       "} }"),
                        Json{{"panel_id", panel.id},
                             {"name", str(panel.name)},
                             {"repeat", panel.repeat},
                             {"tempo", panel.tempo}}));
}

QFuture<EffectsPanelPtr>
EffectsPanelQueryController::getEffectsPanelByIdOnline(const GraphqlClientHolder& db, int panelId) {
    const QString doc = QStringLiteral("query GetEffectsPanelsById($panel_id: Int!) { "
                                       "effects_panels_by_pk(id: $panel_id) { ") +
                        showQueueSelection() + QStringLiteral(" } }");
    return N::send(db, N::query(QStringLiteral("GetEffectsPanelsById"), doc,
                                Json{{"panel_id", panelId}}))
        .then([](const GraphqlResponse& reply) -> EffectsPanelPtr {
            // Throws for a failed read. This matters to savePanelOnline, where a null panel means
            // "create it": a read that merely failed must not look like that.
            const Json* row = strictRow(reply, "effects_panels_by_pk");
            // A row counts only when the answer came from the network. In any other case the
            // result is null, the same as for a panel the server lacks.
            return row && reply.fromNetwork ? EffectsPanelData::fromMap(*row) : nullptr;
        });
}

QFuture<std::optional<QString>>
EffectsPanelQueryController::createEffectsPanelShowOnline(const GraphqlClientHolder& db, int showId,
                                                          int panelId, int place) {
    // Adds the link between a show and a panel. Both must already exist on the server under these
    // ids, and place is the show's position in the queue, counted from 0.
    return N::errorOf(
        db, N::mutation(QStringLiteral("CreateEffectsPanelShow"),
                        QStringLiteral("mutation CreateEffectsPanelShow($show_id: Int!, "
                                       "$panel_id: Int!, $layout_index: Int!) { "
                                       "insert_effects_panel_shows_one(object: {show_id: "
                                       "$show_id, effects_panel_id: $panel_id, layout_index: "
                                       "$layout_index}) { id } }"),
                        Json{{"show_id", showId}, {"panel_id", panelId}, {"layout_index", place}}));
}

QFuture<std::optional<QString>>
EffectsPanelQueryController::updateEffectsPanelShowOnline(const GraphqlClientHolder& db, int showId,
                                                          int panelId, int place) {
    Logs::debug.print(QStringLiteral("Setting show ") + QString::number(showId) +
                          QStringLiteral(" to layout ") + QString::number(place),
                      under(kPanels));
    // Finds the link by the pair of show and panel, since the callers do not know the link row's
    // own id. Only the position changes.
    return N::errorOf(
        db, N::mutation(QStringLiteral("UpdateEffectsPanelShow"),
                        QStringLiteral("mutation UpdateEffectsPanelShow($show_id: Int!, "
                                       "$panel_id: Int!, $layout_index: Int!) { "
                                       "update_effects_panel_shows(where: {show_id: {_eq: "
                                       "$show_id}, effects_panel_id: {_eq: $panel_id}}, _set: "
                                       "{layout_index: $layout_index}) { affected_rows } }"),
                        Json{{"show_id", showId}, {"panel_id", panelId}, {"layout_index", place}}));
}

QFuture<std::optional<QString>>
EffectsPanelQueryController::deleteEffectsPanelShowOnline(const GraphqlClientHolder& db, int showId,
                                                          int panelId) {
    // Removes the link alone; the show itself stays on the server and in other queues.
    return N::errorOf(
        db, N::mutation(QStringLiteral("DeleteEffectsPanelShow"),
                        QStringLiteral("mutation DeleteEffectsPanelShow($show_id: Int!, "
                                       "$panel_id: Int!) { delete_effects_panel_shows(where: "
                                       "{effects_panel_id: {_eq: $panel_id}, show_id: {_eq: "
                                       "$show_id}}) { returning { id } } }"),
                        Json{{"show_id", showId}, {"panel_id", panelId}}));
}

QFuture<EffectsPanelItemPtr> EffectsPanelQueryController::createEffectsPanelOverrideOnline(
    const GraphqlClientHolder& db, const EffectsPanelItem& item, int panelId) {
    // $effect is declared as required, so an item without an effect sends an empty object where a
    // null would be refused. The effect is inserted through the item, in the same request, so no
    // effect id has to be known beforehand.
    Json vars =
        overrideVariables(item, item.effect ? item.effect->toJSONMap() : Json(Json::object()));
    vars["effects_panel_id"] = panelId;
    const QString doc =
        QStringLiteral("mutation CreateEffectsPanelOverride($effect: effects_insert_input!, "
                       "$latch: Boolean!, $layout_index: Int!, $effects_panel_id: Int!, $name: "
                       "String!, $panel_ui: json!, $slider: Boolean!, $target_fixture_group_id: "
                       "Int = null, $target_fixture_id: Int = null) { "
                       "insert_effects_panel_items_one(object: {effects_panel_id: "
                       "$effects_panel_id, effect: {data: $effect}, latch: $latch, layout_index: "
                       "$layout_index, name: $name, panel_ui: $panel_ui, slider: $slider, "
                       "target_fixture_group_id: $target_fixture_group_id, target_fixture_id: "
                       "$target_fixture_id}) { ") +
        overrideSelection() + QStringLiteral(" } }");
    return N::send(db, N::mutation(QStringLiteral("CreateEffectsPanelOverride"), doc, vars))
        .then([](const GraphqlResponse& reply) {
            // Printed for each answer, a failed one included, because the answer is only examined
            // in the next call.
            Logs::debug.print("Done creating override", under(kPanels));
            return readOverride(reply, QStringLiteral("Error when creating panel item"));
        });
}

QFuture<EffectsPanelItemPtr> EffectsPanelQueryController::updateEffectsPanelOverrideOnline(
    const GraphqlClientHolder& db, const EffectsPanelItem& item, int panelId) {
    // The effect is written with toDatabaseMap here, where the creation uses toJSONMap. The update
    // document lists columns such as fade_from_id and sequence_parent_id, so the map has to match
    // the names of the database columns.
    Json vars =
        overrideVariables(item, item.effect ? item.effect->toDatabaseMap() : Json(Json::object()));
    vars["id"] = item.id;
    vars["panel_id"] = panelId;
    // The update is an insert with on_conflict: when a row with the same primary key exists, only
    // the columns listed here are overwritten. A column that is missing from the list keeps its
    // old server value without any error.
    const QStringList effectColumns{"name",           "channel_updates",   "effect_type",
                                    "duration",       "fade_from_id",      "fade_to_id",
                                    "sequence_index", "sequence_parent_id"};
    // effects_panel_id is sent for the insert but is not in this list, so an item that already
    // exists stays in the panel it belongs to.
    const QStringList itemColumns{"latch",
                                  "layout_index",
                                  "name",
                                  "panel_ui",
                                  "slider",
                                  "target_fixture_group_id",
                                  "target_fixture_id"};
    const QString doc =
        QStringLiteral("mutation UpdateEffectsPanelOverride($effect: effects_insert_input!, "
                       "$latch: Boolean!, $layout_index: Int!, $id: Int!, $panel_id: Int!, "
                       "$name: String!, $panel_ui: json!, $slider: Boolean!, "
                       "$target_fixture_group_id: Int = null, $target_fixture_id: Int = null) { "
                       "insert_effects_panel_items_one(object: {id: $id, effect: {data: $effect, "
                       "on_conflict: {constraint: effects_pkey, update_columns: [") +
        effectColumns.join(QStringLiteral(", ")) +
        QStringLiteral("]}}, latch: $latch, layout_index: $layout_index, name: $name, panel_ui: "
                       "$panel_ui, effects_panel_id: $panel_id, slider: $slider, "
                       "target_fixture_group_id: $target_fixture_group_id, target_fixture_id: "
                       "$target_fixture_id}, on_conflict: {constraint: effects_panel_items_pkey, "
                       "update_columns: [") +
        itemColumns.join(QStringLiteral(", ")) + QStringLiteral("]}) { ") + overrideSelection() +
        QStringLiteral(" } }");
    return N::send(db, N::mutation(QStringLiteral("UpdateEffectsPanelOverride"), doc, vars))
        .then([](const GraphqlResponse& reply) {
            return readOverride(reply, QStringLiteral("Failed to update effects panel override"));
        });
}

// ---- queue playback panels ----

QFuture<QueuePlaybackPanelDataPtr>
QueuePlaybackQueryController::createQueuePlaybackPanelOnline(const GraphqlClientHolder& db,
                                                             const QString& name, int patchId) {
    Logs::debug.print("Creating queue playback panel", under(kQueue));
    // Creates the panel with its name and patch and without items. saveQueuePlaybackPanelOnline
    // adds those one by one, because each needs the id that this answer brings.
    const QString doc =
        QStringLiteral("mutation CreateQueuePlaybackPanel($name: String!, $patch_id: Int!) { "
                       "insert_queue_playback_panels_one(object: {name: $name, patch_id: "
                       "$patch_id}) { ") +
        queuePanelSelection() + QStringLiteral(" } }");
    return N::send(db, N::mutation(QStringLiteral("CreateQueuePlaybackPanel"), doc,
                                   Json{{"name", str(name)}, {"patch_id", patchId}}))
        .then([](const GraphqlResponse& reply) {
            Logs::debug.print("Queue playback panel creation response received", under(kQueue));
            const Json* row = N::root(reply, "insert_queue_playback_panels_one");
            if (!row) {
                Logs::error.print("Error when creating queue playback panel",
                                  under(kQueue, reply.errorMessage.value_or(QString())));
                fail(QStringLiteral("Error when creating queue playback panel"));
            }
            QueuePlaybackPanelDataPtr created = QueuePlaybackPanelData::fromMap(*row);
            requireId(created->id, QStringLiteral("Error when creating queue playback panel"));
            return created;
        });
}

QFuture<int>
QueuePlaybackQueryController::updateQueuePlaybackPanelOnline(const GraphqlClientHolder& db,
                                                             int panelId, const QString& name) {
    return N::send(db, N::mutation(QStringLiteral("UpdateQueuePlaybackPanel"),
                                   QStringLiteral("mutation UpdateQueuePlaybackPanel($name: "
                                                  "String!, $id: Int!) { "
                                                  "update_queue_playback_panels_by_pk(pk_columns: "
                                                  "{id: $id}, _set: {name: $name}) { id } }"),
                                   Json{{"name", str(name)}, {"id", panelId}}))
        .then([](const GraphqlResponse& reply) {
            const Json* row = N::root(reply, "update_queue_playback_panels_by_pk");
            // A missing row is a failure here, also when the server reported no error: an update
            // by key that finds nothing returns no row. The server's text is used if there is one,
            // and the fixed text covers the other case.
            if (!row)
                fail(reply.errorMessage.value_or(
                    QStringLiteral("The server has no such queue playback panel")));
            return json::get<int>(*row, "id", 0);
        });
}

QFuture<QueuePlaybackPanelDataPtr>
QueuePlaybackQueryController::getQueuePlaybackPanelByIdOnline(const GraphqlClientHolder& db,
                                                              int panelId) {
    const QString doc = QStringLiteral("query GetQueuePlaybackPanelsById($panel_id: Int!) { "
                                       "queue_playback_panels_by_pk(id: $panel_id) { ") +
                        queuePanelSelection() + QStringLiteral(" } }");
    return N::send(db, N::query(QStringLiteral("GetQueuePlaybackPanelsById"), doc,
                                Json{{"panel_id", panelId}}))
        .then([](const GraphqlResponse& reply) -> QueuePlaybackPanelDataPtr {
            // Fails on an error so that saveQueuePlaybackPanelOnline takes a null panel only as
            // "not on the server".
            const Json* row = strictRow(reply, "queue_playback_panels_by_pk");
            return row && reply.fromNetwork ? QueuePlaybackPanelData::fromMap(*row) : nullptr;
        });
}

QFuture<QueuePlaybackPanelItemPtr> QueuePlaybackQueryController::createQueuePlaybackPanelItemOnline(
    const GraphqlClientHolder& db, const QueuePlaybackPanelItem& item, int panelId) {
    Json vars = queueItemVariables(item);
    vars["queue_playback_panel_id"] = panelId;
    // The document is put together from the shared variable and column lists. Each ends without a
    // comma, so the panel's part begins with one; the update closes the same lists with the item
    // id instead.
    const QString doc = QStringLiteral("mutation CreateQueuePlaybackPanelItem(") +
                        QLatin1String(kQueueItemVariables) +
                        QStringLiteral(", $queue_playback_panel_id: Int!) { "
                                       "insert_queue_playback_panel_items_one(object: {") +
                        QLatin1String(kQueueItemColumns) +
                        QStringLiteral(", queue_playback_panel_id: $queue_playback_panel_id}) { ") +
                        queueItemSelection() + QStringLiteral(" } }");
    return N::send(db, N::mutation(QStringLiteral("CreateQueuePlaybackPanelItem"), doc, vars))
        .then([](const GraphqlResponse& reply) {
            const Json* row = N::root(reply, "insert_queue_playback_panel_items_one");
            if (!row) {
                Logs::error.print("Error when creating queue playback panel item",
                                  under(kQueue, reply.errorMessage.value_or(QString())));
                fail(QStringLiteral("Error when creating queue playback panel item"));
            }
            QueuePlaybackPanelItemPtr created = QueuePlaybackPanelItem::fromMap(*row);
            requireId(created->id, QStringLiteral("Error when creating queue playback panel item"));
            return created;
        });
}

QFuture<int> QueuePlaybackQueryController::updateQueuePlaybackPanelItemOnline(
    const GraphqlClientHolder& db, const QueuePlaybackPanelItem& item) {
    // The item's panel is not sent, so an update changes the item's content but does not move it
    // to another panel.
    Json vars = queueItemVariables(item);
    vars["id"] = item.id;
    const QString doc = QStringLiteral("mutation UpdateQueuePlaybackPanelItem(") +
                        QLatin1String(kQueueItemVariables) +
                        QStringLiteral(", $id: Int!) { "
                                       "update_queue_playback_panel_items_by_pk(pk_columns: {id: "
                                       "$id}, _set: {") +
                        QLatin1String(kQueueItemColumns) + QStringLiteral("}) { id } }");
    return N::send(db, N::mutation(QStringLiteral("UpdateQueuePlaybackPanelItem"), doc, vars))
        .then([](const GraphqlResponse& reply) {
            // Logged here because the exception below carries a fixed text, and the server's
            // reason would be lost. The failure itself comes from the row test, since N::root
            // returns null for an answer with an error.
            if (reply.hasError())
                Logs::error.print("Failed to update queue playback panel item",
                                  under(kQueue, *reply.errorMessage));
            const Json* row = N::root(reply, "update_queue_playback_panel_items_by_pk");
            if (!row) fail(QStringLiteral("Failed to update queue playback panel item"));
            return json::get<int>(*row, "id", 0);
        });
}

// ---- recordings ----

QFuture<ShowPlaybackFileInfo>
PlaybackShowFilesQueryController::createPlaybackFileOnline(const GraphqlClientHolder& db,
                                                           const ShowPlaybackFileInfo& file) {
    // This is the only request that sends the file name, frame count and length. Later updates
    // carry just the title and notes, so the first three must be right at creation. The title is
    // stored in the server's name column.
    const QString doc =
        QStringLiteral("mutation CreatePlaybackFile($filename: String!, $frame_count: Int!, "
                       "$name: String!, $notes: String!, $recording_length: Int!) { "
                       "insert_playback_files_one(object: {filename: $filename, frame_count: "
                       "$frame_count, name: $name, notes: $notes, recording_length: "
                       "$recording_length}) { ") +
        playbackFileSelection() + QStringLiteral(" } }");
    return N::send(db, N::mutation(QStringLiteral("CreatePlaybackFile"), doc,
                                   Json{{"filename", str(file.filename)},
                                        {"frame_count", file.frameCount},
                                        {"name", str(file.title)},
                                        {"notes", str(file.notes)},
                                        {"recording_length", file.recordingLength}}))
        .then([](const GraphqlResponse& reply) {
            const Json* row = N::root(reply, "insert_playback_files_one");
            // The exception includes the server's text, or "no answer" when there is none, so
            // nothing is logged separately.
            if (!row)
                fail(QStringLiteral("Failed to create the recording: ") +
                     reply.errorMessage.value_or(QStringLiteral("no answer")));
            ShowPlaybackFileInfo created = fileFromRow(*row);
            requireId(created.id, QStringLiteral("Failed to create the recording"));
            return created;
        });
}

QFuture<std::optional<QString>>
PlaybackShowFilesQueryController::updatePlaybackFileOnline(const GraphqlClientHolder& db,
                                                           const ShowPlaybackFileInfo& file) {
    return N::errorOf(
        db,
        N::mutation(QStringLiteral("UpdatePlaybackFile"),
                    QStringLiteral("mutation UpdatePlaybackFile($id: Int!, $name: String!, "
                                   "$notes: String!) { update_playback_files_by_pk(pk_columns: "
                                   "{id: $id}, _set: {name: $name, notes: $notes}) { id } }"),
                    Json{{"id", file.id}, {"name", str(file.title)}, {"notes", str(file.notes)}}));
}

QFuture<std::optional<ShowPlaybackFileInfo>>
PlaybackShowFilesQueryController::getPlaybackFileByIdOnline(const GraphqlClientHolder& db,
                                                            int fileId) {
    const QString doc = QStringLiteral("query GetPlaybackFileById($file_id: Int!) { "
                                       "playback_files_by_pk(id: $file_id) { ") +
                        playbackFileSelection() + QStringLiteral(" } }");
    return N::send(db,
                   N::query(QStringLiteral("GetPlaybackFileById"), doc, Json{{"file_id", fileId}}))
        .then([](const GraphqlResponse& reply) -> std::optional<ShowPlaybackFileInfo> {
            // An error throws, while a missing row or an answer that is not from the network gives
            // an empty optional, which savePlaybackFileOnline takes as a reason to create the
            // recording.
            const Json* row = strictRow(reply, "playback_files_by_pk");
            if (!row || !reply.fromNetwork) return std::nullopt;
            return fileFromRow(*row);
        });
}

// ---- save paths ----

EffectPtr EffectsCacheController::updateLocalIds(const Effect& local, EffectPtr created) {
    // Carries the ids of the local effect over to the copy the server returned, so both can be
    // matched later. The walk covers the effect, its two fades, its sequence items and their
    // fades, and goes no deeper. The created object is changed in place and returned; a null one
    // is passed back as it is.
    if (!created) return created;
    created->localId = local.id;
    // Goes by what the created effect has. A created fade without a local one throws, because it
    // would be left without a local id; a local fade that the answer lacks is passed over.
    auto fades = [](const Effect& from, Effect& to) {
        if (to.fadeFrom) {
            if (!from.fadeFrom) fail(QStringLiteral("The created fade has no local counterpart"));
            to.fadeFrom->localId = from.fadeFrom->id;
        }
        if (to.fadeTo) {
            if (!from.fadeTo) fail(QStringLiteral("The created fade has no local counterpart"));
            to.fadeTo->localId = from.fadeTo->id;
        }
    };
    fades(local, *created);
    if (created->sequenceList)
        for (const EffectPtr& item : *created->sequenceList) {
            // Empty entries are tolerated in both lists and take no part in the matching.
            if (!item) continue;
            // Items are paired by sequenceIndex and not by position, since the answer may list
            // them in another order. A created item with id 91 and index 2 gets the id of the
            // first local item with index 2, for instance 14. A created item without an index
            // finds no partner and throws below.
            EffectPtr match;
            if (local.sequenceList)
                for (const EffectPtr& l : *local.sequenceList)
                    if (l && item->sequenceIndex && l->sequenceIndex == item->sequenceIndex) {
                        match = l;
                        break;
                    }
            if (!match) fail(QStringLiteral("The created sequence item has no local counterpart"));
            item->localId = match->id;
            fades(*match, *item);
        }
    return created;
}

namespace {

// Creates one override under `panelId` and writes it back over the record it came from.
QFuture<EffectsPanelItemPtr> createOverride(const LegacyOnline& o, EffectsPanelItemPtr local,
                                            int panelId) {
    // The continuation holds the local item by shared pointer, because the answer arrives after
    // the caller's loop has ended.
    return EffectsPanelQueryController::createEffectsPanelOverrideOnline(o.db, *local, panelId)
        .then([o, local](EffectsPanelItemPtr created) {
            // The local ids are set on the item and its effect before the write to the boxes, so
            // the stored records hold both the server ids and the ids they were known by.
            created->localId = local->id;
            if (local->effect)
                created->effect =
                    EffectsCacheController::updateLocalIds(*local->effect, created->effect);
            L::fromEffectsPanelItem(o.store, *created, true);
            return created;
        });
}

} // namespace

QFuture<bool> ShowQueueCacheController::savePanelOnline(const LegacyOnline& online, int panelId) {
    auto box = online.store.box(L::boxNameOf(L::effectsPanelType));
    const auto key = L::findRecord(*box, L::effectsPanelType, panelId);
    // A panel that is not in the boxes leaves nothing to send and counts as saved, so the caller
    // gets true and no request is made.
    if (!key) return QtFuture::makeReadyFuture(true);
    EffectsPanelPtr local;
    // Building the panel from its records can throw. The exception is returned as a failed future,
    // like one from a later request.
    try {
        local = L::toEffectsPanel(online.store, *box->get(*key));
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    // Copied because the lambdas below run after this method has returned, when the caller's
    // reference may no longer be valid.
    const LegacyOnline o = online;
    return N::createOrUpdate<EffectsPanelPtr>(
        EffectsPanelQueryController::getEffectsPanelByIdOnline(o.db, local->id),
        [o, local] {
            return EffectsPanelQueryController::createEffectsPanelOnline(o.db, *local)
                .then([o, local](EffectsPanelPtr created) {
                    created->localId = localOf(local->localId, local->id);
                    // Must come before the steps that follow. If panel 12 was created as 340 and a
                    // show link then fails, the record already holds 340, so the next save reads
                    // 340 from the server and takes the update branch.
                    rekeyNow(o.store, L::effectsPanelType, L::effectsPanel::localId, local->id,
                             created->id);
                    // The shows are linked first and the items created afterwards, one request at
                    // a time. Each step captures the created panel, whose id is the server's.
                    auto steps = std::make_shared<std::vector<N::Step>>();
                    for (std::size_t i = 0; i < local->shows.size(); ++i) {
                        const int showId = local->shows[i]->id;
                        // The index in the local list is the position that is stored: the third
                        // show gets layout index 2.
                        const int place = int(i);
                        steps->push_back([o, showId, created, place] {
                            return EffectsPanelQueryController::createEffectsPanelShowOnline(
                                       o.db, showId, created->id, place)
                                .then(check);
                        });
                    }
                    // Gathers the created items in the order of the steps. It is shared because
                    // the steps fill it long after this block has ended and the final continuation
                    // reads it.
                    auto overrides = std::make_shared<std::vector<EffectsPanelItemPtr>>();
                    for (const EffectsPanelItemPtr& item : local->panelItems)
                        steps->push_back([o, item, created, overrides] {
                            return createOverride(o, item, created->id)
                                .then([overrides](EffectsPanelItemPtr made) {
                                    overrides->push_back(made);
                                });
                        });
                    // Runs only if each step succeeded. The answer to the panel's creation dates
                    // from before any show or item was sent, so both lists are filled in first;
                    // writing the panel without that would store it with empty lists.
                    return N::runSteps(steps).then([o, local, created, overrides] {
                        created->shows = local->shows;
                        created->panelItems = *overrides;
                        L::fromEffectsPanel(o.store, *created);
                        return true;
                    });
                })
                .unwrap();
        },
        [local](const EffectsPanelPtr& server) { return *server == *local; },
        [o, local](const EffectsPanelPtr& server) {
            // Builds the full list of differences before any request is sent. The order is the
            // panel's fields, changed and new items, removed items, new and moved shows, and
            // removed shows. The comparison uses the server's copy from the start of the save, so
            // items created by these steps cannot be mistaken for leftovers.
            auto steps = std::make_shared<std::vector<N::Step>>();
            steps->push_back([o, local] {
                return EffectsPanelQueryController::updateEffectsPanelOnline(o.db, *local)
                    .then(check);
            });
            const int panelId = local->id;
            // Items are paired by id. With local items 10 and 11 and server items 10 and 12, an
            // unchanged 10 is skipped, 11 is created here and 12 is deleted by the next loop.
            for (const EffectsPanelItemPtr& item : local->panelItems) {
                EffectsPanelItemPtr match;
                for (const EffectsPanelItemPtr& s : server->panelItems)
                    if (s->id == item->id) match = s;
                // Equal hash codes stand for equal content, so an unchanged item costs no request.
                if (match && match->hashCode() == item->hashCode()) continue;
                if (match)
                    steps->push_back([o, item, panelId] {
                        return EffectsPanelQueryController::updateEffectsPanelOverrideOnline(
                                   o.db, *item, panelId)
                            .then([](EffectsPanelItemPtr) {});
                    });
                else
                    steps->push_back([o, item, panelId] {
                        // The returned item is dropped because createOverride has already written
                        // it to the boxes.
                        return createOverride(o, item, panelId).then([](EffectsPanelItemPtr) {});
                    });
            }
            // Finds what was removed locally: server items whose id no local item has.
            for (const EffectsPanelItemPtr& s : server->panelItems) {
                const bool kept =
                    std::any_of(local->panelItems.begin(), local->panelItems.end(),
                                [&](const EffectsPanelItemPtr& l) { return l->id == s->id; });
                if (kept) continue;
                const int dead = s->id;
                steps->push_back([o, dead] {
                    return LegacyDeletes::deleteEffectsPanelItemOnline(o.db, dead)
                        .then([](bool ok) {
                            // The delete reports failure as false, and runSteps stops only on a
                            // failed future, so false has to be turned into an exception.
                            if (!ok) fail(QStringLiteral("Failed to delete an override"));
                        });
                });
            }
            // A show's position on the server is taken from its place in server->shows. With local
            // shows 4, 7, 9 and server shows 7, 4, show 4 moves to 0, show 7 moves to 1 and show 9
            // is linked at 2.
            for (std::size_t i = 0; i < local->shows.size(); ++i) {
                const int showId = local->shows[i]->id;
                const int place = int(i);
                const auto at = std::find_if(server->shows.begin(), server->shows.end(),
                                             [&](const ShowPtr& s) { return s->id == showId; });
                if (at == server->shows.end())
                    steps->push_back([o, showId, panelId, place] {
                        return EffectsPanelQueryController::createEffectsPanelShowOnline(
                                   o.db, showId, panelId, place)
                            .then(check);
                    });
                else if (at - server->shows.begin() != place)
                    steps->push_back([o, showId, panelId, place] {
                        return EffectsPanelQueryController::updateEffectsPanelShowOnline(
                                   o.db, showId, panelId, place)
                            .then(check);
                    });
            }
            // Unlinks the shows that left the queue. By then the remaining ones have their new
            // positions: with 4, 7 on the server and only 7 locally, 7 is first moved to 0 and
            // then 4 is unlinked.
            for (const ShowPtr& s : server->shows) {
                const bool kept = std::any_of(local->shows.begin(), local->shows.end(),
                                              [&](const ShowPtr& l) { return l->id == s->id; });
                if (kept) continue;
                const int showId = s->id;
                steps->push_back([o, showId, panelId] {
                    return EffectsPanelQueryController::deleteEffectsPanelShowOnline(o.db, showId,
                                                                                     panelId)
                        .then(check);
                });
            }
            // True is the result only when the last step has finished; a failed step skips this
            // and its exception reaches the caller.
            return N::runSteps(steps).then([] { return true; });
        });
}

namespace {

// The cues' fixtures by the ids of the records that stand for them, which are their server
// ids once they went up.
void resolveFixtureIds(const CacheBoxStore& store, QueuePlaybackPanelData& panel) {
    // Works on the panel in memory and leaves the boxes alone. If the record found for fixture id
    // 5 now holds 310, the cue gets 310; a fixture without a record keeps the id it had.
    auto fixtures = store.box(L::boxNameOf(L::fixtureType));
    for (const QueuePlaybackPanelItemPtr& item : panel.panelItems)
        for (QueuePlaybackItemEffect& e : item->effects)
            if (auto key = L::findRecord(*fixtures, L::fixtureType, e.fixtureId))
                e.fixtureId = int(fixtures->get(*key)->items[L::fixture::id].i);
}

void orderQueuePanel(QueuePlaybackPanelData& panel) {
    // Puts the lists into a fixed order, since comparing two panels depends on it and the server
    // need not return items in the local order. Items go by id and effects by fixture id; the
    // stable sort keeps several effects of one fixture in their sequence.
    std::stable_sort(panel.panelItems.begin(), panel.panelItems.end(),
                     [](const auto& a, const auto& b) { return a->id < b->id; });
    for (const QueuePlaybackPanelItemPtr& item : panel.panelItems)
        std::stable_sort(item->effects.begin(), item->effects.end(),
                         [](const auto& a, const auto& b) { return a.fixtureId < b.fixtureId; });
}

// Creates one item under `panelId` and writes it back over the record it came from.
QFuture<QueuePlaybackPanelItemPtr> createQueueItem(const LegacyOnline& o,
                                                   QueuePlaybackPanelItemPtr local, int panelId) {
    // Like createOverride: the item is sent, the answer gets the former id as its local id, and
    // only then is it written to the boxes. If the request fails, the continuation is skipped and
    // the boxes stay as they were.
    return QueuePlaybackQueryController::createQueuePlaybackPanelItemOnline(o.db, *local, panelId)
        .then([o, local](QueuePlaybackPanelItemPtr created) {
            created->localId = local->id;
            L::fromQueuePlaybackPanelItem(o.store, *created, true);
            return created;
        });
}

} // namespace

QFuture<bool>
QueuePlaybackPanelCacheController::saveQueuePlaybackPanelOnline(const LegacyOnline& online,
                                                                int panelId) {
    auto box = online.store.box(L::boxNameOf(L::queuePlaybackPanelType));
    const auto key = L::findRecord(*box, L::queuePlaybackPanelType, panelId);
    if (!key) return QtFuture::makeReadyFuture(true);
    QueuePlaybackPanelDataPtr local;
    try {
        local = L::toQueuePlaybackPanel(online.store, *box->get(*key));
        // Has to happen before the panel is compared or sent. A cue that still named a fixture by
        // its former id would differ from the server's copy and would go up with an id the server
        // does not use for that fixture.
        resolveFixtureIds(online.store, *local);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    const LegacyOnline o = online;
    return N::createOrUpdate<QueuePlaybackPanelDataPtr>(
        QueuePlaybackQueryController::getQueuePlaybackPanelByIdOnline(o.db, local->id),
        [o, local] {
            return QueuePlaybackQueryController::createQueuePlaybackPanelOnline(
                       o.db, local->name, local->patch ? local->patch->id : 0)
                .then([o, local](QueuePlaybackPanelDataPtr created) {
                    Logs::info.print(QStringLiteral("Created panel: new ID ") +
                                     QString::number(created->id));
                    created->localId = local->id;
                    // The record follows at once, so a save that fails further on and runs
                    // again updates this panel rather than creating a second one.
                    rekeyNow(o.store, L::queuePlaybackPanelType, L::queuePlaybackPanel::localId,
                             local->id, created->id);
                    auto steps = std::make_shared<std::vector<N::Step>>();
                    // Collects the created items for the final write, which needs them with their
                    // server ids.
                    auto items = std::make_shared<std::vector<QueuePlaybackPanelItemPtr>>();
                    for (const QueuePlaybackPanelItemPtr& item : local->panelItems)
                        steps->push_back([o, item, created, items] {
                            Logs::info.print(
                                QStringLiteral("Creating panel item online: ") + item->name +
                                QStringLiteral(" - ") + QString::number(item->id) +
                                QStringLiteral(", panelId: ") + QString::number(created->id));
                            return createQueueItem(o, item, created->id)
                                .then([items](QueuePlaybackPanelItemPtr made) {
                                    items->push_back(made);
                                });
                        });
                    // The items are put into the panel only after all of them were created; until
                    // then the boxes hold the re-keyed panel record and the items written so far.
                    return N::runSteps(steps).then([o, local, created, items] {
                        created->panelItems = *items;
                        // The panel's patch as the boxes name it.
                        created->patch = local->patch;
                        L::fromQueuePlaybackPanel(o.store, *created);
                        return true;
                    });
                })
                .unwrap();
        },
        [local](const QueuePlaybackPanelDataPtr& server) {
            // Sorts both panels in place. createOrUpdate calls this before the update branch, so
            // the item hashes compared there are taken with the effects in the same order on both
            // sides. An item's own place is sent from orderIndex, which the sorting does not
            // change.
            orderQueuePanel(*local);
            orderQueuePanel(*server);
            return *local == *server;
        },
        [o, local](const QueuePlaybackPanelDataPtr& server) {
            auto steps = std::make_shared<std::vector<N::Step>>();
            // The name is the only field of the panel itself that an update can send, so this step
            // is left out when it is unchanged. If no item differs either, the step list is empty
            // and the save ends at once with true.
            if (server->name != local->name)
                steps->push_back([o, local] {
                    return QueuePlaybackQueryController::updateQueuePlaybackPanelOnline(
                               o.db, local->id, local->name)
                        .then([](int) {});
                });
            const int panelId = local->id;
            // Pairs items by id, as savePanelOnline does: equal hashes are skipped, a differing
            // pair is updated, and an item the server lacks is created. An update leaves the boxes
            // alone, while a creation writes the new id back.
            for (const QueuePlaybackPanelItemPtr& item : local->panelItems) {
                QueuePlaybackPanelItemPtr match;
                for (const QueuePlaybackPanelItemPtr& s : server->panelItems)
                    if (s->id == item->id) match = s;
                if (match && match->hashCode() == item->hashCode()) continue;
                if (match)
                    steps->push_back([o, item] {
                        return QueuePlaybackQueryController::updateQueuePlaybackPanelItemOnline(
                                   o.db, *item)
                            .then([](int) {});
                    });
                else
                    steps->push_back([o, item, panelId] {
                        Logs::info.print("creating panel item online");
                        return createQueueItem(o, item, panelId)
                            .then([](QueuePlaybackPanelItemPtr) {});
                    });
            }
            // Deletes the server's items that the local panel no longer has. They are taken from
            // the copy read at the start, so the items created in the steps above are not among
            // them.
            for (const QueuePlaybackPanelItemPtr& s : server->panelItems) {
                const bool kept =
                    std::any_of(local->panelItems.begin(), local->panelItems.end(),
                                [&](const QueuePlaybackPanelItemPtr& l) { return l->id == s->id; });
                if (kept) continue;
                const int dead = s->id;
                steps->push_back([o, dead] {
                    return LegacyDeletes::deleteQueuePlaybackPanelItemOnline(o.db, dead)
                        .then([](bool ok) {
                            // Without this exception a failed delete would pass as done, and the
                            // save would report true.
                            if (!ok) fail(QStringLiteral("Failed to delete a panel item"));
                        });
                });
            }
            return N::runSteps(steps).then([] { return true; });
        });
}

QFuture<bool> PlaybackFileCacheController::savePlaybackFileOnline(const LegacyOnline& online,
                                                                  int fileId) {
    auto box = online.store.box(L::boxNameOf(L::playbackFileType));
    const auto key = L::findRecord(*box, L::playbackFileType, fileId);
    // No local record means nothing to send, which counts as a successful save.
    if (!key) return QtFuture::makeReadyFuture(true);
    // Held by shared pointer because both the create and the update lambda use it after this
    // method has returned.
    auto local = std::make_shared<ShowPlaybackFileInfo>(L::toPlaybackFile(*box->get(*key)));
    const LegacyOnline o = online;
    using Copy = std::optional<ShowPlaybackFileInfo>;
    return N::createOrUpdate<Copy>(
        PlaybackShowFilesQueryController::getPlaybackFileByIdOnline(o.db, local->id),
        [o, local] {
            return PlaybackShowFilesQueryController::createPlaybackFileOnline(o.db, *local)
                .then([o, local](ShowPlaybackFileInfo created) {
                    // The recording has no parts to send after it, so the full record is written
                    // straight from the answer and no separate re-keying is needed.
                    created.localId = local->id;
                    L::fromPlaybackFile(o.store, created);
                    return true;
                });
        },
        // The name and notes go up every time.
        [](const Copy&) { return false; },
        [o, local](const Copy&) {
            // Sends the title and notes and writes nothing to the boxes, whose record is the
            // source of the values.
            return PlaybackShowFilesQueryController::updatePlaybackFileOnline(o.db, *local)
                .then([](std::optional<QString> e) {
                    check(e);
                    return true;
                });
        });
}

// Finds the panel that holds an item by searching the panels' item lists. Any panelType other than
// effectsPanelType is handled as a queue playback panel, so callers must pass one of these two.
std::optional<int> legacy::parentPanelOf(const CacheBoxStore& store, int panelType, int itemId) {
    const int itemType =
        panelType == effectsPanelType ? effectsPanelItemType : queuePlaybackPanelItemType;
    const int itemsField = panelType == effectsPanelType ? int(effectsPanel::panelItems)
                                                         : int(queuePlaybackPanel::panelItems);
    // The panels refer to their items by box key, so the item id is first turned into a key. An
    // item without a record has none and cannot be found in any panel.
    const auto itemKey = findRecord(*store.box(boxNameOf(itemType)), itemType, itemId);
    if (!itemKey) return std::nullopt;
    for (const auto& [key, rec] : store.box(boxNameOf(panelType))->entries()) {
        // Entries that are not records have no item list at that position and are skipped.
        if (rec.kind != BoxValue::Kind::record) continue;
        const auto& refs = rec.items[std::size_t(itemsField)].keys();
        // The first panel that lists the key wins. The result is the id stored in the panel's
        // record at position 0 and not its box key, so after a save it is the server's id: a panel
        // re-keyed from 12 to 340 gives 340.
        if (std::find(refs.begin(), refs.end(), *itemKey) != refs.end()) return int(rec.items[0].i);
    }
    return std::nullopt;
}

} // namespace kl
