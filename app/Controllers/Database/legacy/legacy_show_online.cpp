/*
 * Sends shows, timeline frames and effect presets to the server as GraphQL mutations, and reads
 * shows and presets back. Saving a show starts from its record in the local store: the server's
 * copy is fetched, a missing show is created whole, and a differing one is updated in two stages,
 * the show with its row list first and then its frames. Ids given by the server are written back
 * into the store beside the old local ids, so later steps find the same records. Requests share
 * one send helper and nested selection texts, and failures travel as failed futures.
 */
#include "Controllers/Database/legacy/legacy_show_online.h"

#include "Controllers/Database/legacy/legacy_online_steps.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_show_records.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/online_writes.h"

#include <QPromise>
#include <algorithm>

namespace kl {

namespace L = legacy;

namespace {

// These two names label the log entries for show requests and for frame requests.
const QString kShows = QStringLiteral("Shows");
const QString kFrames = QStringLiteral("ShowFrameQueryController");

using legacy::net::fail;
using legacy::net::str;
using legacy::net::under;

// A transport failure comes back as a response with that error; fails only without a client.
QFuture<GraphqlResponse> send(const GraphqlClientHolder& db, QString name, QString document,
                              Json variables, bool isMutation) {
    // The flag only picks the request kind. The strings and variables are moved on, since they
    // were taken by value and are not used again here.
    return L::net::send(
        db, isMutation
                ? L::net::mutation(std::move(name), std::move(document), std::move(variables))
                : L::net::query(std::move(name), std::move(document), std::move(variables)));
}

using L::net::root;

// GraphQL has no recursive selections, so the nesting is written out by hand. It reaches the
// effect's fades, its sequence items and the fades of those items; an item is read without a
// sequence_list of its own. Frames, rows, shows and presets embed this text, so a field changed
// here changes in their answers too.
const QString& effectSelection() {
    static const QString s = QStringLiteral(
        "channel_updates duration name effect_type fade_from { name channel_updates duration "
        "effect_type id sequence_parent_id } fade_to { name channel_updates duration effect_type "
        "id sequence_parent_id } id sequence_index sequence_parent_id sequence_list { "
        "channel_updates name duration effect_type fade_from { channel_updates duration "
        "effect_type name id } fade_to { channel_updates duration effect_type name id } "
        "sequence_index id sequence_parent_id }");
    return s;
}
const QString& frameSelection() {
    static const QString s = QStringLiteral("name effect { ") + effectSelection() +
                             QStringLiteral(" } frame_index timeline_row_id is_placeholder id "
                                            "duration updated_on");
    return s;
}
// The text is put together on the first call and then kept. Building it inside the function also
// means that OnlineSelections::fixture() is not called while static objects are still being set
// up.
const QString& rowSelection() {
    static const QString s =
        QStringLiteral("fixture { ") + OnlineSelections::fixture() +
        QStringLiteral(" } fixture_group { name id patch_id fixtures { fixture { ") +
        OnlineSelections::fixture() +
        QStringLiteral(" } fixture_id } } id name layout_index frames { ") + frameSelection() +
        QStringLiteral(" } updated_on");
    return s;
}
// Only patch_id comes back for the patch, not the patch itself. That is why callers of
// ShowData::fromMap hand it a Patch they already have.
const QString& showSelection() {
    static const QString s =
        QStringLiteral("bpm_mode broadcast_mode default_frame_time default_universe id name "
                       "patch_id total_time timeline_rows { ") +
        rowSelection() + QStringLiteral(" } updated_on playback_rate auto_loop");
    return s;
}
// Upsert rule for an effect sent inside a frame update: when its primary key exists already, the
// listed columns are overwritten instead of the insert failing. It is kept as JSON text and parsed
// when the variables are built.
const char* const kEffectConflict =
    "{\"constraint\":\"effects_pkey\",\"update_columns\":[\"name\",\"channel_updates\","
    "\"effect_type\",\"duration\",\"fade_from_id\",\"fade_to_id\",\"sequence_index\","
    "\"sequence_parent_id\"]}";

using L::net::runSteps;
using L::net::Step;

// Both copies in one order, so that equal shows compare equal.
void orderEffect(Effect& e) {
    // Channel updates are compared as a list, so the same channels in another order would count as
    // a change. The stable sort keeps entries with equal channel names in their given order.
    std::stable_sort(e.channelUpdates.begin(), e.channelUpdates.end(),
                     [](const auto& a, const auto& b) { return a.channelName < b.channelName; });
    if (e.sequenceList && !e.sequenceList->empty()) {
        // Indexes are checked before sorting because the comparison dereferences both pointers and
        // both optional indexes without a test. Items with indexes 2, 0, 1 come out as 0, 1, 2;
        // one item without an index fails the whole comparison.
        for (const EffectPtr& c : *e.sequenceList)
            if (!c || !c->sequenceIndex)
                fail(QStringLiteral("A sequence item without an index cannot be ordered"));
        std::stable_sort(e.sequenceList->begin(), e.sequenceList->end(),
                         [](const EffectPtr& a, const EffectPtr& b) {
                             return *a->sequenceIndex < *b->sequenceIndex;
                         });
    }
}
// Sorts the given show in place, not a copy: rows by id, frames by layout index. The update that
// may follow looks up rows and frames by id or fixture and not by position, so the new order does
// it no harm.
void orderShow(ShowData& s) {
    std::stable_sort(s.timelineRows.begin(), s.timelineRows.end(),
                     [](const RowPtr& a, const RowPtr& b) { return a->id < b->id; });
    for (const RowPtr& row : s.timelineRows) {
        std::stable_sort(
            row->frames.begin(), row->frames.end(),
            [](const FramePtr& a, const FramePtr& b) { return a->layoutIndex < b->layoutIndex; });
        for (const FramePtr& f : row->frames)
            if (f->effect) orderEffect(*f->effect);
    }
}

// The id a record was stored under: its local id, or its id when it never had one.
std::optional<int> localOf(std::optional<int> localId, int id) {
    // Zero counts as no local id. With id 40, a local id of 5 gives 5, while a local id of 0 or
    // none gives 40.
    return localId && *localId != 0 ? localId : std::optional<int>(id);
}

// A tree the server just created takes the local ids of the stored tree it came from, so
// the re-keying finds each record: effects by their shape, frames by position among the
// stored ones, rows in the order they were sent.
void takeLocalIds(Effect& created, const Effect& stored) {
    created.localId = localOf(stored.localId, stored.id);
    // A fade is followed only when both trees have it, so a branch missing on either side is left
    // as it is and never dereferenced.
    if (created.fadeFrom && stored.fadeFrom) takeLocalIds(*created.fadeFrom, *stored.fadeFrom);
    if (created.fadeTo && stored.fadeTo) takeLocalIds(*created.fadeTo, *stored.fadeTo);
    if (created.sequenceList && stored.sequenceList) {
        std::vector<EffectPtr> kept;
        // Placeholder items are left out before pairing by position. A stored list of A,
        // placeholder, B pairs A with the first created item and B with the second.
        for (const EffectPtr& e : *stored.sequenceList)
            if (e && e->type != QStringLiteral("placeholder")) kept.push_back(e);
        for (std::size_t n = 0; n < created.sequenceList->size() && n < kept.size(); ++n)
            takeLocalIds(*(*created.sequenceList)[n], *kept[n]);
    }
}
void takeLocalIds(ShowData& created, const ShowData& stored) {
    created.localId = localOf(stored.localId, stored.id);
    // Rows are paired by index, and the loop ends with the shorter list, so a differing row count
    // cannot read past either end.
    for (std::size_t r = 0; r < created.timelineRows.size() && r < stored.timelineRows.size();
         ++r) {
        TimelineRowData& row = *created.timelineRows[r];
        const TimelineRowData& old = *stored.timelineRows[r];
        row.localId = localOf(old.localId, old.id);
        std::vector<FramePtr> frames;
        for (const FramePtr& f : old.frames)
            if (!f->isPlaceholder) frames.push_back(f);
        // This counter runs over the stored frames that are not placeholders and moves on only
        // when a created frame has taken one. Created frames placeholder, X, Y against stored A, B
        // give X the local id of A and Y that of B; a further created frame would stay without
        // one.
        std::size_t n = 0;
        for (const FramePtr& f : row.frames) {
            if (f->isPlaceholder || n >= frames.size()) continue;
            f->localId = localOf(frames[n]->localId, frames[n]->id);
            if (f->effect && frames[n]->effect) takeLocalIds(*f->effect, *frames[n]->effect);
            ++n;
        }
    }
}

// Shared end of the frame create and frame update requests, which both answer under
// insert_timeline_frames_one. A reply without that field is logged with the server's error text
// and then fails with the caller's wording.
FramePtr readFrame(const GraphqlResponse& reply, const QString& failure) {
    const Json* frame = root(reply, "insert_timeline_frames_one");
    if (!frame) {
        Logs::error.print(failure, under(kFrames, reply.errorMessage.value_or(QString())));
        fail(failure);
    }
    return TimelineFrameData::fromMap(*frame, 1000);
}

} // namespace

// Inserts the show and its timeline rows with one nested mutation. The variables are built before
// the call returns, so the show reference need not outlive it; only the shared patch pointer is
// carried into the reply handler.
QFuture<ShowPtr> ShowQueryController::createShowOnline(const GraphqlClientHolder& db,
                                                       const ShowData& show) {
    Json rows = Json::array();
    for (const RowPtr& row : show.timelineRows)
        rows.push_back(row->toJSONMap());
    // A show without a patch is sent with patch_id 0, and broadcast_mode goes up as false whatever
    // the show holds. The playback rate is widened to double for the float8 variable.
    const Json vars{{"bpm_mode", show.bpmMode},
                    {"broadcast_mode", false},
                    {"default_frame_time", show.defaultFrameTime},
                    {"default_universe", show.defaultUniverse},
                    {"name", str(show.name)},
                    {"patch_id", show.patch ? show.patch->id : 0},
                    {"total_time", show.totalTime},
                    {"playback_rate", double(show.playbackRate)},
                    {"timeline_rows", std::move(rows)}};
    const QString doc =
        QStringLiteral("mutation CreateShow($bpm_mode: Boolean = false, $broadcast_mode: Boolean "
                       "= false, $default_frame_time: Int = 1000, $default_universe: Int = 1, "
                       "$name: String!, $patch_id: Int!, $total_time: Int!, $playback_rate: "
                       "float8 = 1, $timeline_rows: [timeline_rows_insert_input!]!) { "
                       "insert_shows_one(object: {bpm_mode: $bpm_mode, broadcast_mode: "
                       "$broadcast_mode, default_frame_time: $default_frame_time, "
                       "default_universe: $default_universe, name: $name, patch_id: $patch_id, "
                       "total_time: $total_time, playback_rate: $playback_rate, timeline_rows: "
                       "{data: $timeline_rows}}) { ") +
        showSelection() + QStringLiteral(" } }");
    PatchPtr patch = show.patch;
    return send(db, QStringLiteral("CreateShow"), doc, vars, true)
        .then([patch](const GraphqlResponse& reply) {
            const Json* created = root(reply, "insert_shows_one");
            if (!created) {
                Logs::error.print("Failed to create show",
                                  under(kShows, reply.errorMessage.value_or(QString())));
                fail(QStringLiteral("Failed to create show"));
            }
            ShowPtr s = ShowData::fromMap(*created, patch);
            // The caller writes this id into the stored records, so an answer without a positive
            // id must fail here before it can replace a usable one.
            if (!s || s->id < 1)
                fail(QStringLiteral("Failed to create show: the server gave no id"));
            return s;
        });
}

// Brings the show's own fields and its set of rows up to date, comparing rows by id alone. With
// local rows 1 and 7 and server rows 1 and 3, row 7 is inserted, row 3 is deleted and row 1 is
// left alone. Frames are not sent here; saveShowOnline handles them once the new row ids are
// known.
QFuture<ShowPtr> ShowQueryController::updateShowOnline(const GraphqlClientHolder& db,
                                                       const ShowData& local,
                                                       const ShowData& server) {
    Json fresh = Json::array();
    Json dead = Json::array();
    // A throw while the row list is built is turned into a failed future, so the caller meets this
    // failure the same way as one from the server.
    try {
        for (const RowPtr& row : local.timelineRows) {
            const bool known = std::any_of(server.timelineRows.begin(), server.timelineRows.end(),
                                           [&](const RowPtr& r) { return r->id == row->id; });
            if (known) continue;
            // Checked first because the name sent below is taken from the fixture or, without one,
            // from the group; with neither there would be nothing to dereference.
            if (!row->fixture && !row->fixtureGroup)
                fail(QStringLiteral("A row without a fixture or a group cannot be named"));
            // The row's local id is not sent, so the server picks a new one. The caller must
            // therefore find the inserted row again by its fixture or group.
            fresh.push_back(
                Json{{"fixture_id", row->fixture ? Json(row->fixture->id) : Json(nullptr)},
                     {"fixture_group_id",
                      row->fixtureGroup ? Json(row->fixtureGroup->id) : Json(nullptr)},
                     {"name", str(row->fixture ? row->fixture->name : row->fixtureGroup->name)},
                     {"layout_index", row->layoutIndex},
                     {"show_id", local.id}});
        }
    } catch (...) {
        return failedFuture<ShowPtr>(std::current_exception());
    }
    // The reverse comparison: rows the server still has and the local show has dropped.
    for (const RowPtr& row : server.timelineRows)
        if (std::none_of(local.timelineRows.begin(), local.timelineRows.end(),
                         [&](const RowPtr& r) { return r->id == row->id; }))
            dead.push_back(row->id);
    const Json vars{{"show_id", local.id},
                    {"total_time", local.totalTime},
                    {"patch_id", local.patch ? local.patch->id : 0},
                    {"name", str(local.name)},
                    {"default_universe", local.defaultUniverse},
                    {"default_frame_time", local.defaultFrameTime},
                    {"bpm_mode", local.bpmMode},
                    {"playback_rate", double(local.playbackRate)},
                    {"broadcast_mode", false},
                    {"new_timeline_rows", std::move(fresh)},
                    {"dead_timeline_row_ids", std::move(dead)},
                    {"updated_on", local.updatedOn.toIso8601()}};
    // GraphQL runs the top-level fields of a mutation in order. update_shows_by_pk stands last so
    // that the show it returns already contains the inserted rows and lacks the deleted ones;
    // moving it up would return an outdated row list.
    const QString doc =
        QStringLiteral(
            "mutation UpdateShow($show_id: Int!, $total_time: Int!, $patch_id: Int!, $name: "
            "String!, $default_universe: Int!, $default_frame_time: Int!, $bpm_mode: Boolean!, "
            "$playback_rate: float8 = 1, $broadcast_mode: Boolean!, $new_timeline_rows: "
            "[timeline_rows_insert_input!]!, $dead_timeline_row_ids: [Int!]!, $updated_on: "
            "timestamptz!) { insert_timeline_rows(objects: $new_timeline_rows) { returning { id "
            "} } delete_timeline_rows(where: {id: {_in: $dead_timeline_row_ids}}) { returning { "
            "id } } update_shows_by_pk(pk_columns: {id: $show_id}, _set: {default_frame_time: "
            "$default_frame_time, default_universe: $default_universe, name: $name, patch_id: "
            "$patch_id, total_time: $total_time, bpm_mode: $bpm_mode, broadcast_mode: "
            "$broadcast_mode, playback_rate: $playback_rate, updated_on: $updated_on}) { ") +
        showSelection() + QStringLiteral(" } }");
    PatchPtr patch = local.patch;
    return send(db, QStringLiteral("UpdateShow"), doc, vars, true)
        .then([patch](const GraphqlResponse& reply) {
            const Json* updated = root(reply, "update_shows_by_pk");
            if (!updated) {
                Logs::error.print("Failed to update show",
                                  under(kShows, reply.errorMessage.value_or(QString())));
                fail(QStringLiteral("Failed to update show"));
            }
            return ShowData::fromMap(*updated, patch);
        });
}

namespace {

// The server's copy of a show. With `strict` a failed answer fails, so that a save does not
// take a read that went wrong for a show the server lacks and create it a second time.
QFuture<ShowPtr> fetchShow(const LegacyOnline& online, int showId, bool strict) {
    // Without a client a strict read fails, while a lenient one gives null at once, the same
    // result as for a show that was not found.
    if (!online.db.graphqlClient()) {
        if (strict) return failedFuture<ShowPtr>(KLException(QStringLiteral("You are offline")));
        return QtFuture::makeReadyFuture(ShowPtr());
    }
    const QString doc = QStringLiteral("query GetShowById($show_id: Int!) { shows_by_pk(id: "
                                       "$show_id) { ") +
                        showSelection() + QStringLiteral(" } }");
    // Only a pointer to the store goes into the reply handler, so the store must live until the
    // answer has been handled.
    CacheBoxStore* store = &online.store;
    return send(online.db, QStringLiteral("GetShowById"), doc, Json{{"show_id", showId}}, false)
        .then([store, strict](const GraphqlResponse& reply) -> ShowPtr {
            try {
                if (reply.hasError()) fail(*reply.errorMessage);
                const Json* found = root(reply, "shows_by_pk");
                if (!found || !reply.fromNetwork) return nullptr;
                // The answer names the patch only by id, so the patch is looked up in the local
                // box by comparing the id field of its records. Entries that are not records are
                // skipped, and a patch_id of 0 or a missing one matches nothing.
                auto patches = store->box(L::boxNameOf(L::patchType));
                PatchPtr patch;
                const int patchId = json::get<int>(*found, "patch_id", 0);
                for (const auto& [key, rec] : patches->entries())
                    if (rec.kind == BoxValue::Kind::record && patchId != 0 &&
                        rec.items[L::patch::id].i == patchId) {
                        patch = std::make_shared<Patch>(L::toPatch(*store, rec));
                        break;
                    }
                // A show whose patch is not in the store is still built, with an empty patch in
                // its place.
                if (!patch) patch = std::make_shared<Patch>(Patch::emptyPatch());
                return ShowData::fromMap(*found, patch);
            } catch (const std::exception& e) {
                Logs::error.print("Error getting show", under(kShows, QString::fromUtf8(e.what())));
                // Rethrowing inside the continuation makes the returned future fail. A lenient
                // caller gets null instead, and the log entry above is the only trace of the
                // error.
                if (strict) throw;
                return nullptr;
            }
        });
}

} // namespace

// The lenient read: null can mean offline, a failed request or a show that does not exist. Code
// that must tell these apart before writing needs the strict form, as saveShowOnline does.
QFuture<ShowPtr> ShowQueryController::getShowByIdOnline(const LegacyOnline& online, int showId) {
    return fetchShow(online, showId, false);
}

// Inserts the frame together with its effect under an existing row, so rowId must be the server's
// id of that row and not a local one. A frame without an effect sends an empty object, because the
// $effect variable is declared as required.
QFuture<FramePtr>
ShowFrameQueryController::createTimelineFrameOnline(const GraphqlClientHolder& db,
                                                    const TimelineFrameData& frame, int rowId) {
    const Json vars{{"is_placeholder", frame.isPlaceholder},
                    {"name", str(frame.name)},
                    {"frame_index", frame.layoutIndex},
                    {"duration", frame.duration},
                    {"timeline_row_id", rowId},
                    {"effect", frame.effect ? frame.effect->toJSONMap() : Json::object()},
                    {"updated_on", frame.updatedOn.toIso8601()}};
    const QString doc =
        QStringLiteral("mutation CreateTimelineFrameMutation($is_placeholder: Boolean!, $name: "
                       "String!, $frame_index: Int!, $duration: Int!, $timeline_row_id: Int!, "
                       "$effect: effects_insert_input!, $updated_on: timestamptz!) { "
                       "insert_timeline_frames_one(object: {is_placeholder: $is_placeholder, "
                       "frame_index: $frame_index, name: $name, duration: $duration, "
                       "timeline_row_id: $timeline_row_id, updated_on: $updated_on effect: "
                       "{data: $effect}}) { ") +
        frameSelection() + QStringLiteral(" } }");
    return send(db, QStringLiteral("CreateTimelineFrameMutation"), doc, vars, true)
        .then([](const GraphqlResponse& reply) {
            return readFrame(reply, QStringLiteral("Failed to create timeline frame"));
        });
}

// An update is sent as an insert with a conflict rule on the primary key: a frame whose id exists
// is overwritten in the columns from upsertColumns, and its effect goes the same way in the same
// request.
QFuture<FramePtr>
ShowFrameQueryController::updateTimelineFrameOnline(const GraphqlClientHolder& db,
                                                    const TimelineFrameData& original, int rowId) {
    const FramePtr frame = original.copy();
    QStringList columns;
    // These names become part of the mutation's text instead of its variables, so they must be
    // real column names of timeline_frames.
    for (const QString& c : TimelineFrameData::upsertColumns())
        columns << c;
    // The effect is wrapped as data plus on_conflict. Without the conflict rule, an effect that
    // the server already has would clash on its primary key and fail the frame with it.
    const Json vars{
        {"effect", Json{{"data", frame->effect ? frame->effect->toDatabaseMap() : Json::object()},
                        {"on_conflict", Json::parse(kEffectConflict)}}},
        {"id", frame->id},
        {"name", str(frame->name)},
        {"frame_index", frame->layoutIndex},
        {"is_placeholder", frame->isPlaceholder},
        {"row_id", rowId},
        {"duration", frame->duration},
        {"updated_on", frame->updatedOn.toIso8601()}};
    const QString doc =
        QStringLiteral("mutation UpdateTimelineFrameMutation($id: Int!, $name: String!, "
                       "$frame_index: Int!, $is_placeholder: Boolean!, $effect: "
                       "effects_obj_rel_insert_input!, $row_id: Int!, $duration: Int!, "
                       "$updated_on: timestamptz!) { insert_timeline_frames_one(object: {id: $id "
                       "name: $name, frame_index: $frame_index, is_placeholder: $is_placeholder, "
                       "effect: $effect, timeline_row_id: $row_id, duration: $duration, "
                       "updated_on: $updated_on} on_conflict: {constraint: "
                       "timeline_frames_pkey, update_columns: [") +
        columns.join(QStringLiteral(", ")) + QStringLiteral("]}) { ") + frameSelection() +
        QStringLiteral(" } }");
    return send(db, QStringLiteral("UpdateTimelineFrameMutation"), doc, vars, true)
        .then([](const GraphqlResponse& reply) {
            return readFrame(reply, QStringLiteral("Failed to update timeline frame"));
        });
}

// A server error is returned as a value and does not fail the future; an empty result means no
// error was reported. The caller decides whether a refused delete matters.
QFuture<std::optional<QString>>
ShowFrameQueryController::deleteEffectOnline(const GraphqlClientHolder& db, int effectId) {
    return send(db, QStringLiteral("DeleteEffect"),
                QStringLiteral("mutation DeleteEffect($effect_id: Int!) { "
                               "delete_effects_by_pk(id: $effect_id) { id } }"),
                Json{{"effect_id", effectId}}, true)
        .then([](const GraphqlResponse& reply) { return reply.errorMessage; });
}

namespace {
const QString& presetSelection() {
    static const QString s = QStringLiteral("category created_by_id duration effect { ") +
                             effectSelection() +
                             QStringLiteral(" } id name shared fennick_copy updated_on");
    return s;
}
} // namespace

QFuture<EffectPresetPtr>
EffectPresetsQueryController::createEffectPresetOnline(const GraphqlClientHolder& db,
                                                       const EffectPreset& preset) {
    // The effect's own duration wins over the preset's: an effect of 800 in a preset of 1000 is
    // sent as 800. The preset's value is used only when there is no effect.
    const Json vars{{"category", str(preset.category)},
                    {"name", str(preset.name)},
                    {"duration", preset.effect ? preset.effect->duration : preset.duration},
                    {"effect", preset.effect ? preset.effect->toJSONMap() : Json::object()}};
    const QString doc =
        QStringLiteral("mutation CreateEffectPreset($category: String!, $name: String!, "
                       "$duration: Int!, $effect: effects_insert_input!) { "
                       "insert_effect_presets_one(object: {category: $category, effect: {data: "
                       "$effect, on_conflict: {constraint: effects_pkey, update_columns: name}}, "
                       "name: $name, duration: $duration}) { ") +
        presetSelection() + QStringLiteral(" } }");
    return send(db, QStringLiteral("CreateEffectPreset"), doc, vars, true)
        .then([](const GraphqlResponse& reply) {
            const Json* created = root(reply, "insert_effect_presets_one");
            if (!created) {
                Logs::error.print(
                    "Exception while creating preset",
                    under(QStringLiteral("EffectPresets"), reply.errorMessage.value_or(QString())));
                fail(QStringLiteral("Exception while creating preset"));
            }
            EffectPresetPtr p = EffectPreset::fromMap(*created);
            // As with shows, an answer without a positive id is refused, so a caller never
            // receives a preset it could not address on the server.
            if (!p || p->id < 1)
                fail(QStringLiteral("Exception while creating preset: the server gave no id"));
            return p;
        });
}

// A failed request fails the future, while null means that the server answered and has no such
// preset.
QFuture<EffectPresetPtr>
EffectPresetsQueryController::getEffectPresetByIdOnline(const GraphqlClientHolder& db,
                                                        int presetId) {
    const QString doc = QStringLiteral("query GetEffectPresetById($preset_id: Int!) { "
                                       "effect_presets_by_pk(id: $preset_id) { ") +
                        presetSelection() + QStringLiteral(" } }");
    return send(db, QStringLiteral("GetEffectPresetById"), doc, Json{{"preset_id", presetId}},
                false)
        .then([](const GraphqlResponse& reply) -> EffectPresetPtr {
            if (reply.hasError()) fail(*reply.errorMessage);
            const Json* found = root(reply, "effect_presets_by_pk");
            return found ? EffectPreset::fromMap(*found) : nullptr;
        });
}

// Returns a copy of the local effect in which the parts the server lacks have id 0, so that they
// are treated as new, while parts it has keep their ids. The local effect itself is left
// unchanged, and the local id is set on the copy by hand.
EffectPtr ShowCacheController::setZerosOnNewEffects(const Effect& local, const Effect* server) {
    EffectPtr copy = local.cloneWithUpdate({});
    copy->localId = local.localId;
    static const Effect none;
    if (!server) {
        copy->id = 0;
        // An empty effect stands in for the missing server copy, so the checks below need no null
        // test and find no counterpart for the nested parts.
        server = &none;
    }
    if (copy->fadeTo && !server->fadeTo) {
        // The fade is cloned before its id is zeroed, so the caller's effect cannot be changed
        // through a shared pointer. The frame save still needs the old ids afterwards.
        copy->fadeTo = copy->fadeTo->cloneWithUpdate({});
        copy->fadeTo->id = 0;
    }
    if (copy->fadeFrom && !server->fadeFrom) {
        copy->fadeFrom = copy->fadeFrom->cloneWithUpdate({});
        copy->fadeFrom->id = 0;
    }
    if (copy->sequenceList && !copy->sequenceList->empty()) {
        std::vector<EffectPtr> items;
        // Items are matched by id, not by position. With local items 4 and 9 and only 4 on the
        // server, 4 keeps its id, and 9 goes through the call below without a match and gets id 0,
        // as do its fades.
        for (const EffectPtr& item : *copy->sequenceList) {
            const Effect* match = nullptr;
            if (server->sequenceList)
                for (const EffectPtr& s : *server->sequenceList)
                    if (s && s->id == item->id) {
                        match = s.get();
                        break;
                    }
            items.push_back(setZerosOnNewEffects(*item, match));
        }
        copy->sequenceList = std::move(items);
    }
    return copy;
}

// Finds the stored show, reads the server's copy strictly, and then creates the show, leaves it
// alone or updates it. The future gives true when the work is done, false when a local row has no
// counterpart on the server after the update, and fails when a request or a conversion fails.
QFuture<bool> ShowCacheController::saveShowOnline(const LegacyOnline& online, int showId) {
    auto box = online.store.box(L::boxNameOf(L::showType));
    const auto key = L::findRecord(*box, L::showType, showId);
    // No stored record means there is nothing to send, which counts as success.
    if (!key) return QtFuture::makeReadyFuture(true);
    ShowPtr local;
    try {
        local = L::toShow(online.store, *box->get(*key));
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    // The callbacks run after this function has returned, so they hold their own copy and not the
    // caller's reference.
    const LegacyOnline o = online;
    return L::net::createOrUpdate<ShowPtr>(
        fetchShow(o, local->id, true),
        [o, local] {
            return ShowQueryController::createShowOnline(o.db, *local)
                .then([o, local](ShowPtr created) {
                    // Must come before fromShow: the created tree knows only the server's new ids,
                    // and the stored records are found by their local ones.
                    takeLocalIds(*created, *local);
                    L::fromShow(o.store, *created, true);
                    return true;
                });
        },
        [local](const ShowPtr& server) {
            orderShow(*local);
            orderShow(*server);
            return *local == *server;
        },
        [o, local](const ShowPtr& server) {
            // The show and its rows go first, because a new frame needs the server's id of the row
            // it belongs to.
            return ShowQueryController::updateShowOnline(o.db, *local, *server)
                .then([o, local](ShowPtr updated) -> QFuture<bool> {
                    // The loop below only collects the frame requests; none of them starts until
                    // every row has been matched.
                    auto steps = std::make_shared<std::vector<Step>>();
                    auto rows = o.store.box(L::boxNameOf(L::timelineRowType));
                    for (const RowPtr& row : local->timelineRows) {
                        RowPtr match;
                        for (const RowPtr& r : updated->timelineRows)
                            if (r->id == row->id) match = r;
                        // A row inserted by the update has a new id, so it is recognised by its
                        // fixture or group. Local row 7 with fixture 12 may come back as row 51,
                        // and fixture 12 links the two.
                        if (!match)
                            for (const RowPtr& r : updated->timelineRows)
                                if ((row->fixture && r->fixture &&
                                     r->fixture->id == row->fixture->id) ||
                                    (row->fixtureGroup && r->fixtureGroup &&
                                     r->fixtureGroup->id == row->fixtureGroup->id)) {
                                    // Rows another row already took are not matched twice.
                                    const bool taken = std::any_of(
                                        local->timelineRows.begin(), local->timelineRows.end(),
                                        [&](const RowPtr& l) { return l->id == r->id; });
                                    // Two rows can use the same fixture. A server row whose id
                                    // belongs to a local row is that row's own match, so the
                                    // search goes on to the next candidate.
                                    if (taken) continue;
                                    match = r;
                                    break;
                                }
                        // Ends the save before any frame request has been sent. The show update
                        // and the ids already rewritten for earlier rows stay in place.
                        if (!match) return QtFuture::makeReadyFuture(false);
                        // Written at once and not as a queued step, so the row keeps its server id
                        // even if a later frame request fails. A repeated save then finds the row
                        // by id and does not insert it again.
                        if (match->id != row->id)
                            if (auto rk = L::findRecord(*rows, L::timelineRowType, row->id)) {
                                BoxValue rec = *rows->get(*rk);
                                rec.items[L::timelineRow::id] = BoxValue::integer(match->id);
                                // The old id is kept as the local id only when there is none yet.
                                // Row 7 without one becomes id 51 with local id 7; a row that
                                // already has local id 3 keeps 3. The record stays under its old
                                // box key.
                                if (rec.items[L::timelineRow::localId].isNull() ||
                                    rec.items[L::timelineRow::localId].i == 0)
                                    rec.items[L::timelineRow::localId] = BoxValue::integer(row->id);
                                rows->put(*rk, rec);
                            }
                        // A row equal to its server copy has no frames to send. The ids were
                        // already handled above, so skipping the rest loses nothing there.
                        if (*row == *match) continue;
                        const int rowId = match->id;
                        for (const FramePtr& frame : row->frames) {
                            if (frame->isPlaceholder) continue;
                            FramePtr serverFrame;
                            // A server placeholder does not count as the frame's counterpart, even
                            // under the same id.
                            for (const FramePtr& f : match->frames)
                                if (f->id == frame->id && !f->isPlaceholder) serverFrame = f;
                            // Equal hashes are taken to mean an unchanged frame, which saves a
                            // request for it.
                            if (serverFrame && serverFrame->hashCode() == frame->hashCode())
                                continue;
                            // The step runs after these loops have ended, so it captures the
                            // shared pointers and the row id by value; references to the loop
                            // variables would dangle.
                            steps->push_back([o, frame, serverFrame, rowId]() -> QFuture<void> {
                                auto deletes = std::make_shared<std::vector<Step>>();
                                // An upsert adds and changes rows but does not remove any.
                                // Sequence items that the user took out must therefore be deleted
                                // by id: with items 4 and 5 on the server and only 4 here, 5 is
                                // deleted.
                                if (serverFrame && frame->effect && serverFrame->effect &&
                                    frame->effect->type == QStringLiteral("sequence") &&
                                    serverFrame->effect->sequenceList)
                                    for (const EffectPtr& s : *serverFrame->effect->sequenceList) {
                                        const auto& mine = frame->effect->sequenceList;
                                        const bool kept =
                                            mine && std::any_of(mine->begin(), mine->end(),
                                                                [&](const EffectPtr& e) {
                                                                    return e->id == s->id;
                                                                });
                                        if (kept) continue;
                                        const int dead = s->id;
                                        // The error text is dropped, so a refused delete does not
                                        // keep the frame itself from being saved.
                                        deletes->push_back([o, dead] {
                                            return ShowFrameQueryController::deleteEffectOnline(
                                                       o.db, dead)
                                                .then([](std::optional<QString>) {});
                                        });
                                    }
                                return runSteps(deletes)
                                    .then([o, frame, serverFrame, rowId] {
                                        // The changes go into a copy, because the handler further
                                        // down still reads the original ids of the frame and its
                                        // effect to set the local ids.
                                        FramePtr sent = frame->copy();
                                        if (!serverFrame)
                                            return ShowFrameQueryController::
                                                createTimelineFrameOnline(o.db, *sent, rowId);
                                        // Nested effects that the server does not know get id 0
                                        // here, measured against the server's version of this same
                                        // frame.
                                        if (frame->effect)
                                            sent->effect = setZerosOnNewEffects(
                                                *frame->effect, serverFrame->effect.get());
                                        return ShowFrameQueryController::updateTimelineFrameOnline(
                                            o.db, *sent, rowId);
                                    })
                                    .unwrap()
                                    .then([o, frame](FramePtr stored) {
                                        // The answer carries only server ids. The earlier local
                                        // id, or the id the frame had until now, is put back
                                        // before fromFrame so that the stored record can be found.
                                        stored->localId = frame->localId
                                                              ? frame->localId
                                                              : std::optional<int>(frame->id);
                                        if (stored->effect && frame->effect) {
                                            // The nested effects take their local ids from the
                                            // frame that was sent; the top effect falls back to
                                            // its old id when that leaves it without one.
                                            stored->effect->setLocalIds(*frame->effect);
                                            if (!stored->effect->localId)
                                                stored->effect->localId = frame->effect->id;
                                        }
                                        L::fromFrame(o.store, *stored, true);
                                    });
                            });
                        }
                        // Frames the server still has but the local row has lost are deleted.
                        // These steps are queued behind the row's saves, and server placeholders
                        // are left alone.
                        for (const FramePtr& f : match->frames) {
                            const bool kept =
                                std::any_of(row->frames.begin(), row->frames.end(),
                                            [&](const FramePtr& l) { return l->id == f->id; });
                            if (kept || f->isPlaceholder) continue;
                            const int dead = f->id;
                            steps->push_back([o, dead] {
                                return LegacyDeletes::deleteFrameOnline(o.db, dead).then([](bool) {
                                });
                            });
                        }
                    }
                    // By now every row has its match, so the collected requests can run; true is
                    // given only after they have finished without a failure.
                    return runSteps(steps).then([] { return true; });
                })
                .unwrap();
        });
}

} // namespace kl

namespace kl::legacy::selections {
// This function and the next lend the private selection texts to code outside this file, so both
// sides ask for the same fields.
const QString& effect() {
    return effectSelection();
}
const QString& row() {
    return rowSelection();
}
} // namespace kl::legacy::selections
