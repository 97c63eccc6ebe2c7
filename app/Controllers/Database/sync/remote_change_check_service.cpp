/*
 * Compares the signed-in user's rows on the server with the local database and reports, per table,
 * which rows are new, updated or deleted, plus the conflicts with local mutations still waiting
 * for upload. check drives the run: one summary query brings ids and change stamps for the flat
 * tables and the nested shows, effects_panel_items gets a probe of its own, and each table's ids
 * then pass through analyzeIdsAndStamps. Rows stamped later than the table's stored watermark are
 * fetched in detail and diffed field by field, so a newer stamp alone doesn't make an update. The
 * watermarks in _metadata are the state that carries over from one check to the next. A failed
 * summary yields no report, while a later failure costs the table or bundle concerned.
 */
#include "Controllers/Database/sync/remote_change_check_service.h"

#include "Controllers/Database/sync/remote_check_local_adapter.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"
#include "Models/Data/cloud/payload_support.h"

#include <utility>

namespace kl {

namespace {

const QString kName = QStringLiteral("RemoteChangeCheck");
// Goes verbatim into a query's where argument, so the query around it must declare $userId, as
// fetchSummary does.
const QString kOwner = QStringLiteral("{created_by_id: {_eq: $userId}}");

void logError(const QString& text, const QString& error) {
    Logs::error.print(text, {.error = error, .name = kName});
}

using Spec = RemoteChangeCheckService::Spec;

// Fields in order: server table, display label, mutation entity type, stamp column, owner filter,
// detail fields, GraphQL type of the id list. The detail fields also bound the diff: a column not
// listed here can change on the server without the row being reported as updated.
const Spec kShowSpec{"shows",
                     "Shows",
                     "show",
                     "updated_on",
                     kOwner,
                     "id name bpm_mode default_frame_time default_universe patch_id total_time "
                     "playback_rate",
                     "[Int!]!"};
// Rows and frames have no detail fields because fetchBundleChildren reads them through their show.
// They share the label "Shows", so displayBreakdown adds their counts to those of the shows
// themselves.
const Spec kRowSpec{"timeline_rows", "Shows",      "timeline_row", "updated_on",
                    kOwner,          std::nullopt, "[Int!]!"};
const Spec kFrameSpec{"timeline_frames", "Shows",  "timeline_frame", "updated_on", kOwner,
                      std::nullopt,      "[Int!]!"};
const Spec kPanelItemSpec{"effects_panel_items",
                          "Show Queue Panel Items",
                          "effects_panel_item",
                          "updated_on",
                          kOwner,
                          "id effects_panel_id effect_id name latch slider layout_index panel_ui "
                          "inhibitor target_fixture_id target_fixture_group_id",
                          "[Int!]!"};
// Used when the stamped probe of this table brings no result. Without a stamp column there are no
// candidates and no watermark, so new and deleted rows are found but no updates.
const Spec kPanelItemIdsSpec{"effects_panel_items",
                             "Show Queue Panel Items",
                             "effects_panel_item",
                             std::nullopt,
                             kOwner,
                             std::nullopt,
                             "[Int!]!"};

std::optional<QString> textOf(const Json& row, const QString& key) {
    const Json* v = json::find(row, key.toStdString());
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}
// Accepts integers alone: an absent, null, quoted or fractional id gives nullopt, and the callers
// then skip that row.
std::optional<std::int64_t> intOf(const Json& row, const char* key) {
    const Json* v = json::find(row, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<std::int64_t>();
}
// A change stamp as an instant. The server means a stamp without a zone as UTC.
std::optional<DateTime> stampInstant(const QString& stamp) {
    try {
        const std::string text = stamp.trimmed().toStdString();
        const DateTime t = payload::parseDateTime(text);
        // The second parse covers a stamp without a zone: one ending in 10:00:00 is read again
        // with Z appended and so means 10:00 UTC.
        return t.isUtc() ? t : payload::parseDateTime(text + 'Z');
    } catch (const std::exception&) {
        // An unreadable stamp is no error for the check; stampIsLater then compares the two texts
        // instead.
        return std::nullopt;
    }
}

// The highest stamp as the new watermark, held at the present time when it lies beyond.
std::optional<QString> watermarkOf(const std::optional<QString>& highest) {
    if (!highest) return highest;
    const auto at = stampInstant(*highest);
    const DateTime now = DateTime::nowUtc();
    // A watermark ahead of the clock would hide real edits. With a row stamped 12:00 while it is
    // 10:00, storing 12:00 would make an edit at 11:00 look old; storing 10:00 keeps it visible.
    // The row from the future stays a candidate until the watermark passes it, and the field diff
    // decides whether it counts.
    if (at && *at > now) return QString::fromStdString(payload::formatDateTime(now));
    return highest;
}

// The set gives the ids in ascending order without duplicates.
Json idList(const std::set<std::int64_t>& ids) {
    Json a = Json::array();
    for (auto id : ids)
        a.push_back(id);
    return a;
}

} // namespace

const std::vector<Spec>& RemoteChangeCheckService::flatSpecs() {
    // Static storage matters: check and the coroutines below hold references to these specs across
    // suspensions. Shows, their rows and frames, and effects_panel_items are left out because
    // check handles them separately. An entry without a stamp column, such as effects, can report
    // new and deleted rows but no updates. The id list type has to match the table's id column,
    // hence bigint for panel_item_presets.
    static const std::vector<Spec> specs = {
        {"patches", "Patches", "patch", "updated_on", kOwner, "id name", "[Int!]!"},
        {"fixture_profiles", "Fixture Profiles", "fixture_profile", "updated_on", kOwner,
         "id channels color_mode is_template fixture_id name shared verified", "[Int!]!"},
        {"fixtures", "Fixtures", "fixture", "updated_on", kOwner,
         "id name active_profile_id parent_fixture_id brand_id starting_dmx_address patch_id "
         "universe unique_dmx_id device_mac device_port_index shared deprecated verified "
         "rdm_device_model",
         "[Int!]!"},
        {"fixture_groups", "Fixture Groups", "fixture_group", "updated_on", kOwner,
         "id name patch_id fixtures { fixture_id }", "[Int!]!"},
        {"effects", "Effects", "effect", std::nullopt, kOwner, std::nullopt, "[Int!]!"},
        {"effect_presets", "Effect Presets", "effect_preset", "updated_on",
         "{created_by_id: {_eq: $userId}, fennick_copy: {_eq: false}}",
         "id name category duration effect_id", "[Int!]!"},
        {"panel_item_presets", "Panel Item Presets", "panel_item_preset", "updated_at", kOwner,
         "id name item_type panel_ui channel_updates category", "[bigint!]!"},
        {"effects_panels", "Show Queue Panels", "effects_panel", "updated_on", kOwner,
         "id name patch_id type repeat tempo", "[Int!]!"},
        {"queue_playback_panels", "Queue Panels", "queue_playback_panel", "updated_at",
         "{creator_id: {_eq: $userId}}", "id name patch_id panel_ui", "[Int!]!"},
        {"queue_playback_panel_items", "Queue Panel Items", "queue_playback_panel_item",
         "updated_at", kOwner,
         "id queue_playback_panel_id name type category effects icon_data solo_mode "
         "solo_by_category fade_in_time fade_out_time fixture_group_id order_index show_id "
         "inhibitor",
         "[Int!]!"},
        {"playback_files", "Playback Files", "playback_file", std::nullopt, kOwner, std::nullopt,
         "[Int!]!"},
    };
    return specs;
}

int RemoteChangeReport::remoteChangeCount() const {
    int n = 0;
    for (const auto& s : changeSets)
        n += s.changeCount();
    return n;
}

// Merges tables that share a label, in order of first appearance, and drops those without changes.
// One changed show, two rows and five frames come out as a single "Shows" entry of 8.
std::vector<std::pair<QString, int>> RemoteChangeReport::displayBreakdown() const {
    std::vector<std::pair<QString, int>> out;
    for (const auto& s : changeSets) {
        if (s.changeCount() <= 0) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](auto& e) { return e.first == s.label; });
        if (it == out.end())
            out.emplace_back(s.label, s.changeCount());
        else
            it->second += s.changeCount();
    }
    return out;
}

// The member coroutines read these fields after they resume, so the service must outlive the
// future of a running check.
RemoteChangeCheckService::RemoteChangeCheckService(RunQuery runQuery, QString userId,
                                                   std::shared_ptr<DriftMetadataRepo> metadataRepo,
                                                   std::shared_ptr<SqlCacheRemoteCheckIndex> index)
    : _runQuery(std::move(runQuery)), _userId(std::move(userId)),
      _metadata(std::move(metadataRepo)), _index(std::move(index)) {}

// The stored watermark is found again by this exact text, for example sync_watermark_v1_patches.
// With another prefix each table would look unchecked and be seeded anew, which reports no updates
// for that run.
QString RemoteChangeCheckService::watermarkKey(const QString& table) {
    return QStringLiteral("sync_watermark_v1_") + table;
}

// Strictly later: a row whose stamp equals the watermark is not a candidate again. Instants are
// compared when both stamps parse, so different spellings of one moment count as equal; otherwise
// plain text order decides.
bool RemoteChangeCheckService::stampIsLater(const QString& a, const QString& b) {
    const auto x = stampInstant(a), y = stampInstant(b);
    if (x && y) return *x > *y;
    return a > b;
}

// Builds one document with a root field per flat table plus the shows tree. GraphQL validates a
// document as a whole, so one unknown column in a spec rejects the summary for every table.
// Failure and an answer that isn't an object both come back as nullopt, which ends the check
// without a report.
QFuture<std::optional<Json>> RemoteChangeCheckService::fetchSummary() {
    QString body;
    for (const Spec& s : flatSpecs())
        body += QStringLiteral(" %1(where: %2) { id%3 }")
                    .arg(s.table, s.where,
                         s.stampColumn ? QStringLiteral(" ") + *s.stampColumn : QString());
    // The owner filter applies to the show; rows and frames come along with it unfiltered. The
    // alias puts the frames under timeline_frames, the key analyzeShowsBundle reads.
    body += QStringLiteral(" shows(where: {created_by_id: {_eq: $userId}}) { id updated_on "
                           "timeline_rows { id updated_on timeline_frames: frames { id updated_on "
                           "} } }");
    const QString doc = QStringLiteral("query RemoteChangeCheck($userId: String!) {") + body + " }";
    try {
        auto call1 = _runQuery(doc, Json{{"userId", _userId.toStdString()}});
        Json data = co_await call1;
        if (!data.is_object()) co_return std::nullopt;
        co_return data;
    } catch (const std::exception& e) {
        logError(QStringLiteral("Remote change summary query failed"), QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Maps server id to the row's detail fields. The spec must have detailFields, which are
// dereferenced unchecked; analyzeIdsAndStamps calls this for such specs alone. nullopt means the
// fetch failed, whereas an id missing from the map means the server didn't return that row.
QFuture<std::optional<std::map<std::int64_t, Json>>>
RemoteChangeCheckService::fetchDetail(const Spec& spec, std::vector<std::int64_t> ids) {
    const QString doc = QStringLiteral("query RemoteChangeDetail($ids: %1) { %2(where: {id: {_in: "
                                       "$ids}}) { %3 } }")
                            .arg(spec.idListType, spec.table, *spec.detailFields);
    try {
        Json list = Json::array();
        for (auto id : ids)
            list.push_back(id);
        auto call2 = _runQuery(doc, Json{{"ids", list}});
        const Json data = co_await call2;
        const Json* rows = json::find(data, spec.table.toStdString());
        if (!rows || !rows->is_array()) co_return std::nullopt;
        std::map<std::int64_t, Json> out;
        for (const Json& r : *rows) {
            const auto id = intOf(r, "id");
            if (!id) continue;
            Json copy = r;
            // Flattens the relation so it can be compared with the local row's key: fixtures
            // [{fixture_id: 4}, {fixture_id: 9}] becomes fixture_ids [4, 9]. f points into copy,
            // so the ids must be collected before the erase.
            if (const Json* f = json::find(copy, "fixtures"); f && f->is_array()) {
                Json fixtureIds = Json::array();
                for (const Json& e : *f)
                    if (const auto fid = intOf(e, "fixture_id")) fixtureIds.push_back(*fid);
                copy.erase("fixtures");
                copy["fixture_ids"] = fixtureIds;
            }
            out[*id] = std::move(copy);
        }
        co_return out;
    } catch (const std::exception& e) {
        logError(QStringLiteral("Detail fetch failed for ") + spec.table,
                 QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Fetches rows or frames, as table says, by way of their shows. The map holds all children of
// those shows, not just the changed ones; the caller picks its candidates from it.
QFuture<std::optional<std::map<std::int64_t, Json>>>
RemoteChangeCheckService::fetchBundleChildren(QString table, std::set<std::int64_t> showIds) {
    // An empty map rather than nullopt: nothing was asked for, so the change set must not be
    // marked incomplete.
    if (showIds.empty()) co_return std::map<std::int64_t, Json>{};
    const QString doc = QStringLiteral(
        "query RemoteChangeShowDetail($ids: [Int!]!) { shows(where: {id: {_in: $ids}}) { id "
        "timeline_rows { id name show_id fixture_id fixture_group_id layout_index timeline_frames: "
        "frames { id name effect_id timeline_row_id frame_index duration source_preset_id } } } }");
    try {
        auto call3 = _runQuery(doc, Json{{"ids", idList(showIds)}});
        const Json data = co_await call3;
        const Json* shows = json::find(data, "shows");
        if (!shows || !shows->is_array()) co_return std::nullopt;
        std::map<std::int64_t, Json> out;
        for (const Json& show : *shows) {
            const Json* rows = json::find(show, "timeline_rows");
            if (!rows || !rows->is_array()) continue;
            for (const Json& row : *rows) {
                Json copy = row;
                // The frames are taken out before the key is erased, and the row is kept without
                // them; otherwise the nested list would enter the row's field diff.
                Json frames = copy.contains("timeline_frames") ? copy["timeline_frames"] : Json();
                copy.erase("timeline_frames");
                if (table == QLatin1String("timeline_rows")) {
                    if (const auto id = intOf(copy, "id")) out[*id] = copy;
                } else if (frames.is_array()) {
                    for (const Json& f : frames)
                        if (const auto id = intOf(f, "id")) out[*id] = f;
                }
            }
        }
        co_return out;
    } catch (const std::exception& e) {
        logError(QStringLiteral("Show bundle detail fetch failed"), QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Asks for the ids without the owner filter and returns those the server no longer has. For {5, 8}
// with 8 in the answer, the result is {5}.
QFuture<std::set<std::int64_t>>
RemoteChangeCheckService::confirmDeleted(QString table, std::set<std::int64_t> ids) {
    if (ids.empty()) co_return ids;
    const QString type = table == QLatin1String("panel_item_presets") ? QStringLiteral("[bigint!]!")
                                                                      : QStringLiteral("[Int!]!");
    const QString doc = QStringLiteral("query RemoteChangeConfirmDeleted($ids: %1) { %2(where: "
                                       "{id: {_in: $ids}}) { id } }")
                            .arg(type, table);
    auto call4 = _runQuery(doc, Json{{"ids", idList(ids)}});
    const Json data = co_await call4;
    const Json* rows = json::find(data, table.toStdString());
    // An answer without a row list proves nothing. Passing the ids on would report every one of
    // them as deleted, so this throws and check leaves the table out.
    if (!rows || !rows->is_array())
        throw std::runtime_error("no rows in the answer to the deletion check of " +
                                 table.toStdString());
    for (const Json& r : *rows)
        if (const auto id = intOf(r, "id")) ids.erase(*id);
    co_return ids;
}

// Common path of all tables. Ids alone settle what is new or deleted; stamps against the stored
// watermark pick the candidates for an update, and a detail fetch confirms or drops them. With
// bundle set, showOf must map a row or frame id to its show, since the details are fetched per
// show.
QFuture<EntityChangeSet> RemoteChangeCheckService::analyzeIdsAndStamps(
    const Spec& spec, std::vector<std::int64_t> ids, std::map<std::int64_t, QString> stamps,
    std::set<std::int64_t> pendingDeletes, std::map<std::int64_t, std::int64_t> showOf,
    bool bundle) {
    EntityChangeSet set{.table = spec.table, .label = spec.label, .entityType = spec.entityType};
    const IdMap local = co_await _index->serverToLocal(spec.table);
    const std::set<std::int64_t> owned = co_await _index->userOwnedServerIds(spec.table, _userId);
    const std::set<std::int64_t> remote(ids.begin(), ids.end());
    // A row deleted here whose delete isn't uploaded yet is still on the server. Without the
    // pendingDeletes test it would be reported as new.
    for (auto id : ids)
        if (!local.count(id) && !pendingDeletes.count(id)) set.newIds.insert(id);
    // Gone means owned by the user, known locally and absent from the server's list. With owned
    // and local ids {1, 2, 3} and remote {2, 3, 4}, row 4 is new and row 1 is gone.
    std::set<std::int64_t> gone;
    for (auto id : owned)
        if (!remote.count(id) && local.count(id)) gone.insert(id);
    // For these tables, absence from the owner-filtered list isn't enough to call a row deleted;
    // ids that still exist on the server are taken out again.
    if (SqlCacheRemoteCheckIndex::creatorless(spec.table))
        gone = co_await confirmDeleted(spec.table, gone);
    for (auto id : gone)
        set.deleted[id] = local.at(id);

    const auto stored = co_await _metadata->get(watermarkKey(spec.table));
    // The highest stamp is picked by stampIsLater over all rows, including new ones and those that
    // turn out unchanged.
    for (const auto& [id, stamp] : stamps)
        if (!set.newWatermark || stampIsLater(stamp, *set.newWatermark)) set.newWatermark = stamp;
    set.newWatermark = watermarkOf(set.newWatermark);
    std::vector<std::int64_t> candidates;
    if (spec.stampColumn) {
        // Without a stored watermark there is nothing to measure updates against, so the first run
        // stores the current highest stamp and reports new and deleted rows only. If no row has a
        // stamp, nothing is stored and the next check seeds again.
        if (!stored) {
            if (set.newWatermark)
                co_await _metadata->set(watermarkKey(spec.table), *set.newWatermark);
            set.seeded = true;
        } else {
            for (auto id : ids) {
                const auto it = stamps.find(id);
                // The local row is required because a row without one is already in newIds or
                // awaiting its delete; it also keeps local.at(id) below from throwing.
                if (it != stamps.end() && stampIsLater(it->second, *stored) && local.count(id))
                    candidates.push_back(id);
            }
        }
    }
    if (!candidates.empty() && (spec.detailFields || bundle)) {
        std::optional<std::map<std::int64_t, Json>> detail;
        if (bundle) {
            std::set<std::int64_t> shows;
            // Several changed rows of one show lead to a single show id, so that show is requested
            // once.
            for (auto id : candidates)
                if (showOf.count(id)) shows.insert(showOf.at(id));
            detail = co_await fetchBundleChildren(spec.table, shows);
        } else {
            detail = co_await fetchDetail(spec, candidates);
        }
        if (!detail) {
            // Keeps check from moving the watermark forward, so the same candidates are examined
            // again next time.
            set.incomplete = true;
        } else {
            for (auto id : candidates) {
                const auto d = detail->find(id);
                if (d == detail->end()) continue;
                const auto rendered = co_await _index->localServerJson(spec.table, local.at(id));
                std::optional<QString> name;
                // The local name wins over the server's, so a renamed row appears under the name
                // the user knows here.
                if (rendered) name = textOf(*rendered, "name");
                if (!name) name = textOf(d->second, "name");
                if (name) set.displayNames[id] = *name;
                // With no local rendering there is nothing to compare, so the row counts as
                // updated with an empty diff list. That empty list is what the log in check counts
                // as unrenderable-local.
                if (!rendered) {
                    set.updatedIds.insert(id);
                    set.fieldDiffs[id] = {};
                    continue;
                }
                // Limits the local row to the keys the server sent. Given id and name from the
                // server and id, name and one more key locally, just id and name are compared. A
                // key the local row lacks becomes null and can therefore show up as a difference.
                Json restricted = Json::object();
                for (auto it = d->second.begin(); it != d->second.end(); ++it)
                    restricted[it.key()] =
                        rendered->contains(it.key()) ? rendered->at(it.key()) : Json();
                auto diffs = diffServerJson(restricted, d->second);
                // A later stamp without a differing field is no update, as after a write that left
                // the listed fields as they were.
                if (!diffs.empty()) {
                    set.updatedIds.insert(id);
                    set.fieldDiffs[id] = std::move(diffs);
                }
            }
        }
    }
    // The name of a deleted row can come from the local copy alone. Without one, detectConflicts
    // falls back to the server id.
    for (const auto& [sid, lid] : set.deleted) {
        const auto rendered = co_await _index->localServerJson(spec.table, lid);
        if (rendered)
            if (const auto name = textOf(*rendered, "name")) set.displayNames[sid] = *name;
    }
    co_return set;
}

// Splits the answer into ids and stamps. A row without a readable stamp still counts for new and
// deleted, but can't become an update candidate.
QFuture<EntityChangeSet>
RemoteChangeCheckService::analyzeFlat(const Spec& spec, Json rows,
                                      std::set<std::int64_t> pendingDeletes) {
    std::vector<std::int64_t> ids;
    std::map<std::int64_t, QString> stamps;
    for (const Json& r : rows) {
        const auto id = intOf(r, "id");
        if (!id) continue;
        ids.push_back(*id);
        if (spec.stampColumn)
            if (const auto s = textOf(r, *spec.stampColumn)) stamps[*id] = *s;
    }
    co_return co_await analyzeIdsAndStamps(spec, std::move(ids), std::move(stamps),
                                           std::move(pendingDeletes), {}, false);
}

// Flattens the shows tree into three id lists and analyzes each as its own table. An exception in
// one of them loses the result of all three, as check catches it for the bundle as a whole.
QFuture<std::vector<EntityChangeSet>>
RemoteChangeCheckService::analyzeShowsBundle(Json shows, Pending pending) {
    std::vector<std::int64_t> showIds, rowIds, frameIds;
    std::map<std::int64_t, QString> showStamps, rowStamps, frameStamps;
    std::map<std::int64_t, std::int64_t> rowShow, frameShow;
    for (const Json& show : shows) {
        const auto sid = intOf(show, "id");
        if (!sid) continue;
        showIds.push_back(*sid);
        if (const auto s = textOf(show, "updated_on")) showStamps[*sid] = *s;
        const Json* rows = json::find(show, "timeline_rows");
        if (!rows || !rows->is_array()) continue;
        for (const Json& row : *rows) {
            const auto rid = intOf(row, "id");
            if (!rid) continue;
            rowIds.push_back(*rid);
            // Links each child straight to its show. For show 3 with row 10 and frame 77,
            // rowShow[10] and frameShow[77] are both 3, which is what fetchBundleChildren queries
            // by.
            rowShow[*rid] = *sid;
            if (const auto s = textOf(row, "updated_on")) rowStamps[*rid] = *s;
            const Json* frames = json::find(row, "timeline_frames");
            if (!frames || !frames->is_array()) continue;
            for (const Json& f : *frames) {
                const auto fid = intOf(f, "id");
                if (!fid) continue;
                frameIds.push_back(*fid);
                frameShow[*fid] = *sid;
                if (const auto s = textOf(f, "updated_on")) frameStamps[*fid] = *s;
            }
        }
    }
    std::vector<EntityChangeSet> out;
    // Shows have detail fields of their own, so they take the fetchDetail path; rows and frames
    // pass their show map and bundle = true. pending[...] adds an empty set for a type without
    // deletes.
    out.push_back(
        co_await analyzeIdsAndStamps(kShowSpec, showIds, showStamps, pending["show"], {}, false));
    out.push_back(co_await analyzeIdsAndStamps(kRowSpec, rowIds, rowStamps, pending["timeline_row"],
                                               rowShow, true));
    out.push_back(co_await analyzeIdsAndStamps(kFrameSpec, frameIds, frameStamps,
                                               pending["timeline_frame"], frameShow, true));
    co_return out;
}

// Tries the query with stamps first and falls back to ids alone when that fails or brings no row
// list. A failure of the second query goes up to check; an answer without a list gives nullopt and
// leaves the table out of the report.
QFuture<std::optional<EntityChangeSet>>
RemoteChangeCheckService::checkPanelItems(std::set<std::int64_t> pendingDeletes) {
    const Json vars{{"userId", _userId.toStdString()}};
    // C++ forbids co_await inside a catch handler, so this flag carries the decision out to the
    // second query. It is cleared after the analysis has succeeded, which means an exception from
    // analyzeFlat leads to the fallback too.
    bool fallBack = true;
    std::optional<EntityChangeSet> stamped;
    try {
        auto call5 = _runQuery(
            QStringLiteral("query RemoteChangePanelItems($userId: String!) { "
                           "effects_panel_items(where: {created_by_id: {_eq: $userId}}) { id "
                           "updated_on } }"),
            vars);
        const Json data = co_await call5;
        if (const Json* rows = json::find(data, "effects_panel_items"); rows && rows->is_array()) {
            stamped = co_await analyzeFlat(kPanelItemSpec, *rows, pendingDeletes);
            fallBack = false;
        }
    } catch (const std::exception& e) {
        Logs::warn.print(QStringLiteral("effects_panel_items timestamped probe rejected (") +
                             QString::fromUtf8(e.what()) +
                             QStringLiteral(") — falling back to id-only"),
                         {.name = kName});
    }
    if (!fallBack) co_return stamped;
    auto call6 = _runQuery(
        QStringLiteral("query RemoteChangePanelItemsIds($userId: String!) { "
                       "effects_panel_items(where: {created_by_id: {_eq: $userId}}) { id } }"),
        vars);
    const Json data = co_await call6;
    const Json* rows = json::find(data, "effects_panel_items");
    if (!rows || !rows->is_array()) co_return std::nullopt;
    co_return co_await analyzeFlat(kPanelItemIdsSpec, *rows, pendingDeletes);
}

// Matches pending mutations to change sets by entity type and server id. Each mutation is judged
// by itself, so two pending ones on the same changed row give two entries.
std::vector<ConflictEntry>
RemoteChangeCheckService::detectConflicts(const std::vector<EntityChangeSet>& sets,
                                          const std::vector<MutationEntity>& pending) const {
    // Holds pointers into sets, valid for this call because the vector is const here.
    std::map<QString, const EntityChangeSet*> byType;
    for (const auto& s : sets)
        byType[s.entityType] = &s;
    std::vector<ConflictEntry> out;
    for (const MutationEntity& m : pending) {
        // Without a server id there is no remote row to match it with.
        if (!m.entityServerId) continue;
        // check normalizes the type in the same way when it collects the pending deletes, so both
        // lookups use the same keys as Spec::entityType.
        const auto it = byType.find(normalizeMutationType(m.entityType));
        if (it == byType.end()) continue;
        const EntityChangeSet& s = *it->second;
        const std::int64_t sid = *m.entityServerId;
        const bool updated = s.updatedIds.count(sid) != 0;
        const bool deleted = s.deleted.count(sid) != 0;
        if (!updated && !deleted) continue;
        ConflictEntry c{
            .table = s.table, .label = s.label, .serverId = sid, .localId = m.entityLocalId};
        const auto name = s.displayNames.find(sid);
        // A row with no known name is shown by its server id, for example #42.
        c.displayName = name != s.displayNames.end() ? name->second
                                                     : QStringLiteral("#") + QString::number(sid);
        // The local operation is tested first. For a pending update of row 42, the kind is
        // remote_deleted_local_edited if 42 is in the deleted map, and edited_both if it is in
        // updatedIds.
        c.kind = m.operation == QLatin1String("delete")
                     ? QStringLiteral("local_deleted_remote_edited")
                 : deleted ? QStringLiteral("remote_deleted_local_edited")
                           : QStringLiteral("edited_both");
        if (const auto d = s.fieldDiffs.find(sid); d != s.fieldDiffs.end())
            c.fieldDiffs = d->second;
        out.push_back(std::move(c));
    }
    return out;
}

// Reads the summary, analyzes table by table, moves the watermarks of quiet tables and then builds
// and logs the report. nullopt means that the summary failed, which differs from a report with no
// changes.
QFuture<std::optional<RemoteChangeReport>>
RemoteChangeCheckService::check(std::vector<MutationEntity> pending) {
    const std::optional<Json> summary = co_await fetchSummary();
    if (!summary) co_return std::nullopt;
    // Server ids of rows deleted locally but not yet uploaded, by entity type; the analysis uses
    // them to keep such rows out of newIds.
    Pending deletes;
    for (const MutationEntity& m : pending)
        if (m.operation == QLatin1String("delete") && m.entityServerId)
            deletes[normalizeMutationType(m.entityType)].insert(*m.entityServerId);

    std::vector<EntityChangeSet> sets;
    for (const Spec& spec : flatSpecs()) {
        const Json* rows = json::find(*summary, spec.table.toStdString());
        if (!rows || !rows->is_array()) {
            Logs::warn.print(spec.table + QStringLiteral(" missing from check response — skipped"),
                             {.name = kName});
            continue;
        }
        // Each table has its own try, so one that fails is logged and skipped while the others
        // still reach the report.
        try {
            sets.push_back(co_await analyzeFlat(spec, *rows, deletes[spec.entityType]));
        } catch (const std::exception& e) {
            logError(QStringLiteral("Check failed for ") + spec.table +
                         QStringLiteral(" — skipped"),
                     QString::fromUtf8(e.what()));
        }
    }
    if (const Json* shows = json::find(*summary, "shows"); shows && shows->is_array()) {
        try {
            for (auto& s : co_await analyzeShowsBundle(*shows, deletes))
                sets.push_back(std::move(s));
        } catch (const std::exception& e) {
            logError(QStringLiteral("Check failed for shows bundle — skipped"),
                     QString::fromUtf8(e.what()));
        }
    }
    try {
        if (auto items = co_await checkPanelItems(deletes["effects_panel_item"]))
            sets.push_back(std::move(*items));
    } catch (const std::exception& e) {
        logError(QStringLiteral("Check failed for effects_panel_items — skipped"),
                 QString::fromUtf8(e.what()));
    }

    // A watermark moves when its table has nothing to report. With 10:00 stored and 12:00 as the
    // newest stamp, a check without changes stores 12:00; a single update leaves 10:00 in place,
    // so the change is found again next time. Seeded tables stored theirs already, and incomplete
    // ones must repeat their candidates.
    for (const auto& s : sets)
        if (s.changeCount() == 0 && !s.seeded && !s.incomplete && s.newWatermark)
            co_await _metadata->set(watermarkKey(s.table), *s.newWatermark);

    // sets is copied into the report because the log loop below still reads it.
    RemoteChangeReport report{.changeSets = sets,
                              .conflicts = detectConflicts(sets, pending),
                              .localPendingCount = int(pending.size())};
    Logs::info.print(QStringLiteral("Remote check: %1 remote change(s), %2 local pending, %3 "
                                    "conflict(s)")
                         .arg(report.remoteChangeCount())
                         .arg(report.localPendingCount)
                         .arg(report.conflicts.size()),
                     {.name = kName});
    for (const auto& s : sets) {
        if (s.changeCount() <= 0) continue;
        QString line = QStringLiteral("  %1: new=%2 updated=%3 deleted=%4")
                           .arg(s.table)
                           .arg(s.newIds.size())
                           .arg(s.updatedIds.size())
                           .arg(s.deleted.size());
        if (s.seeded) line += QStringLiteral(" SEEDED");
        if (s.incomplete) line += QStringLiteral(" INCOMPLETE");
        // Sums up the diffs for the log: rows with an empty diff list are counted, and at most six
        // distinct field names are listed per table.
        int unrenderable = 0;
        QStringList fields;
        for (const auto& [id, diffs] : s.fieldDiffs) {
            if (diffs.empty()) ++unrenderable;
            for (const auto& d : diffs)
                if (!fields.contains(d.field) && fields.size() < 6) fields << d.field;
        }
        if (unrenderable >= 1) line += QStringLiteral("  unrenderable-local=%1").arg(unrenderable);
        if (!fields.isEmpty()) line += QStringLiteral("  fields=[") + fields.join(", ") + "]";
        Logs::info.print(line, {.name = kName});
    }
    co_return report;
}

} // namespace kl
