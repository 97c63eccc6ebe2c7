/*
 * Downloads the user's cloud data one query at a time and hands the parsed rows to the ingest in
 * one go. start() makes a Run, which its continuations hold by shared pointer; buildPhases fills
 * the list of phases, and nextPhase and afterQuery pass control from one to the next until
 * finishDownloads and startIngest take over and endRun answers the caller's future. A phase that
 * fails is marked in _state and the run moves on, so one bad reply does not cost the others. Rows
 * gather in the run's lists; channel names are written straight to the database in their own
 * phase.
 */
#include "Providers/sync/initial_download_provider.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/auth_provider.h"
#include "Providers/graphql_client_provider.h"
#include "Providers/repos/database_provider.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>

namespace kl {

namespace {

const QString kLogger = QStringLiteral("InitialDownload");

void logAt(const LogMember& level, const QString& m, const QString& error = {}) {
    level.print(m, {.error = error, .name = kLogger});
}

// Needs a captured exception, never a null pointer, because rethrowing null is undefined. It turns
// a throw of any type into text, so that a phase or an ingest can be marked failed with something
// to show.
QString failureText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// ---- the documents ----

const char* kLoadBrands = R"(query LoadBrands { brands { id name esta_manufacturer_code } })";
const char* kGetChannelNames = R"(query GetChannelNames { channel_names { name } })";
const char* kLoadMyPatches = R"(query LoadMyPatches($userId: String!) {
  patches(where: {created_by_id: {_eq: $userId}}) { id name created_by_id created_on updated_on }
})";
// Fetches the user's own profiles, whatever fixture they belong to, and shared profiles whose
// fixture kLoadMyFixtures fetches too: the user's own, or one without a parent that is shared or
// verified. The inner fixture filter repeats the one in that query. Change both together, or
// shared profiles arrive for fixtures that the other query leaves out.
const char* kLoadMyProfiles = R"(query LoadMyProfiles($userId: String!) {
  fixture_profiles(where: {_or: [
    {created_by_id: {_eq: $userId}},
    {_and: [
      {fixture_id: {_is_null: false}},
      {shared: {_eq: true}},
      {fixture: {_or: [
        {created_by_id: {_eq: $userId}},
        {_and: [{parent_fixture_id: {_is_null: true}},
                {_or: [{shared: {_eq: true}}, {verified: {_eq: true}}]}]}
      ]}}
    ]}
  ]}) {
    id channels color_mode is_template fixture_id created_by_id created_on name shared
    updated_on verified
  }
})";
// Another user's fixture counts only when it has no parent. For example, a shared fixture with
// parent_fixture_id 12 made by someone else is left out, while the user's own child fixtures come
// in through the first branch.
const char* kLoadMyFixtures = R"(query LoadMyFixtures($userId: String!) {
  fixtures(where: {_or: [
    {created_by_id: {_eq: $userId}},
    {_and: [{parent_fixture_id: {_is_null: true}},
            {_or: [{shared: {_eq: true}}, {verified: {_eq: true}}]}]}
  ]}, order_by: {id: asc}) {
    id name created_on active_profile_id parent_fixture_id brand_id created_by_id
    starting_dmx_address patch_id universe unique_dmx_id is_from_patch device_mac
    device_port_index shared deprecated updated_on verified rdm_device_model
  }
})";
// The members of a group come as a list of objects; the phase flattens them to fixture_ids before
// the payload is read.
const char* kLoadMyFixtureGroups = R"(query LoadMyFixtureGroups($userId: String!) {
  fixture_groups(where: {created_by_id: {_eq: $userId}}) {
    id name patch_id updated_on fixtures { fixture_id }
  }
})";
// Rows created by "System" are fetched along with the user's own, here and for the effect presets
// and playback files.
const char* kLoadMyEffects = R"(query LoadMyEffects($userId: String!) {
  effects(where: {created_by_id: {_in: [$userId, "System"]}}) {
    id name effect_type channel_updates duration sequence_parent_id sequence_index
    fade_from_id fade_to_id created_by_id
  }
})";
// Shows, rows and frames come nested in one reply. The alias timeline_frames is the key that the
// shows phase looks up; without it the frames would arrive under "frames" and be missed.
const char* kLoadMyShows = R"(query LoadMyShows($userId: String!) {
  shows(where: {created_by_id: {_eq: $userId}}) {
    id name bpm_mode broadcast_mode default_frame_time default_universe patch_id total_time
    playback_rate created_by_id created_on updated_on
    timeline_rows {
      id name show_id fixture_id fixture_group_id layout_index created_by_id updated_on
      timeline_frames: frames {
        id name effect_id timeline_row_id frame_index duration source_preset_id
        created_by_id updated_on
      }
    }
  }
})";
const char* kLoadMyEffectPresets = R"(query LoadMyEffectPresets($userId: String!) {
  effect_presets(where: {created_by_id: {_in: [$userId, "System"]},
                         fennick_copy: {_eq: false}}) {
    id name category duration effect_id shared created_by_id updated_on
  }
})";
const char* kLoadMyPanelItemPresets = R"(query LoadMyPanelItemPresets($userId: String!) {
  panel_item_presets(where: {created_by_id: {_eq: $userId}}) {
    id created_by_id name item_type panel_ui channel_updates category created_at updated_at
  }
})";
const char* kLoadMyEffectsPanels = R"(query LoadMyEffectsPanels($userId: String!) {
  effects_panels(where: {created_by_id: {_eq: $userId}}) {
    id name patch_id type repeat tempo created_by_id created_on updated_on
    shows { show_id layout_index }
  }
  effects_panel_items(where: {created_by_id: {_eq: $userId}}) {
    id effects_panel_id effect_id name latch slider layout_index panel_ui inhibitor
    target_fixture_id target_fixture_group_id created_by_id
  }
})";
// creator_id is aliased to created_by_id, so that the panels carry the same key for their creator
// as the items do.
const char* kLoadMyQueuePlaybackPanels = R"(query LoadMyQueuePlaybackPanels($userId: String!) {
  queue_playback_panels(where: {creator_id: {_eq: $userId}}) {
    id name patch_id panel_ui created_by_id: creator_id created_at updated_at
  }
  queue_playback_panel_items(where: {created_by_id: {_eq: $userId}}) {
    id queue_playback_panel_id name type category effects icon_data solo_mode
    solo_by_category fade_in_time fade_out_time fixture_group_id order_index show_id
    inhibitor created_by_id created_at updated_at
  }
})";
const char* kLoadMyPlaybackFiles = R"(query LoadMyPlaybackFiles($userId: String!) {
  playback_files(where: {created_by_id: {_in: [$userId, "System"]}},
                 order_by: {created_on: asc}) {
    id name frame_count filename recording_length notes created_by_id created_on
  }
})";

// ---- row preparation ----

const Json& rootList(const Json& data, const char* root) {
    // The result is a reference into data, so data must outlive its use. A missing or non-list
    // root throws and so fails the phase, while an empty list is a valid answer of no rows.
    json::requireObject(data, "data");
    auto it = data.find(root);
    if (it == data.end() || !it->is_array())
        throw MapTypeError(root, "List", it == data.end() ? "null" : json::typeName(*it));
    return *it;
}

// The named JSON-valued columns as text (an object or list becomes its JSON text).
Json withJsonText(const Json& row, std::initializer_list<const char*> columns) {
    json::requireObject(row, "row");
    // The row is changed only if some column needs it. Null and text stay as they are: dumping a
    // string would put quotes around it and escape its contents, so text that already holds JSON
    // would be encoded twice. A list such as [1, 2] becomes the text "[1,2]".
    bool needed = false;
    for (const char* c : columns) {
        auto it = row.find(c);
        if (it != row.end() && !it->is_null() && !it->is_string()) needed = true;
    }
    if (!needed) return row;
    Json copy = row;
    for (const char* c : columns) {
        auto it = copy.find(c);
        if (it != copy.end() && !it->is_null() && !it->is_string()) *it = it->dump();
    }
    return copy;
}

// A nested relation as a list of its members' integer `field`, the relation removed.
Json flattenIds(const Json& row, const char* relation, const char* field, const char* idsKey,
                bool emptyWhenNone) {
    json::requireObject(row, "row");
    auto it = row.find(relation);
    // emptyWhenNone decides what a missing or null relation means. With false the row goes back
    // untouched and gets no ids key, so unknown stays apart from empty; with true the key is added
    // with an empty list. A relation that is an empty list gives [] either way.
    if (it == row.end() || it->is_null()) {
        if (!emptyWhenNone) return row;
    }
    Json copy = row;
    // The iterator points into row, not copy, so the relation can be read here and erased from the
    // copy afterwards. Members [{fixture_id: 4}, {fixture_id: 9}] become [4, 9], in reply order
    // and with repeats kept; a member without a whole number throws.
    Json ids = Json::array();
    if (it != row.end() && !it->is_null()) {
        if (!it->is_array()) throw MapTypeError(relation, "List", json::typeName(*it));
        for (const auto& e : *it) {
            json::requireObject(e, relation);
            auto v = e.find(field);
            if (v == e.end() || !(v->is_number_integer() || v->is_number_unsigned()))
                throw MapTypeError(field, "int", v == e.end() ? "null" : json::typeName(*v));
            ids.push_back(*v);
        }
    }
    copy.erase(relation);
    copy[idsKey] = std::move(ids);
    return copy;
}

// Reads the whole list or throws: one row of the wrong shape abandons the vector, and since
// callers assign it only on return, the run's own list stays as it was. jsonColumns names the
// columns to turn into text first; with none, the row is read directly.
template <class P>
std::vector<P> readRows(const Json& list, std::initializer_list<const char*> jsonColumns = {}) {
    std::vector<P> out;
    out.reserve(list.size());
    for (const auto& row : list)
        out.push_back(P::fromJson(jsonColumns.size() ? withJsonText(row, jsonColumns) : row));
    return out;
}

} // namespace

QString toString(EntityDownloadStatus s) {
    switch (s) {
    case EntityDownloadStatus::idle:
        return QStringLiteral("idle");
    case EntityDownloadStatus::inProgress:
        return QStringLiteral("inProgress");
    case EntityDownloadStatus::completed:
        return QStringLiteral("completed");
    case EntityDownloadStatus::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Works on a copy, so that the result can go through setState, the one place that stores the state
// and signals it. The error is written at each change of status too, so a message left from
// earlier is replaced when the phase moves on.
InitialDownloadState InitialDownloadState::withEntity(const QString& key,
                                                      EntityDownloadStatus status,
                                                      std::optional<QString> error) const {
    InitialDownloadState s = *this;
    s.statuses[key] = status;
    s.errors[key] = std::move(error);
    return s;
}

// The order matches the phases of a full run in buildPhases, and a key added there belongs here
// too. Bundled queries count once: "shows" also stands for the timeline rows and frames,
// "effectsPanels" for its show links and items.
const std::vector<QString>& initialDownloadKeys() {
    static const std::vector<QString> keys{
        "brands",        "channelNames",     "patches",       "profiles",
        "fixtures",      "fixtureGroups",    "effects",       "shows",
        "effectPresets", "panelItemPresets", "effectsPanels", "queuePlaybackPanels",
        "playbackFiles"};
    return keys;
}

// The count decides the wording: ("shows", 12) gives "Ingesting 12 Shows...", while ("_retry", 0)
// gives "Retrying Deferred Items...". A key without a label is shown as it is.
QString ingestCaption(const QString& key, int count) {
    static const std::map<QString, QString> labels{{"brands", "Brands"},
                                                   {"patches", "Patches"},
                                                   {"profiles", "Profiles"},
                                                   {"fixtures", "Fixtures"},
                                                   {"fixtureGroups", "Fixture Groups"},
                                                   {"shows", "Shows"},
                                                   {"effects", "Effects"},
                                                   {"timelineRows", "Timeline Rows"},
                                                   {"timelineFrames", "Timeline Frames"},
                                                   {"effectPresets", "Effect Presets"},
                                                   {"panelItemPresets", "Panel Item Presets"},
                                                   {"effectsPanels", "Effects Panels"},
                                                   {"effectsPanelShows", "Panel-Show Links"},
                                                   {"effectsPanelItems", "Panel Items"},
                                                   {"queuePlaybackPanels", "QP Panels"},
                                                   {"queuePlaybackPanelItems", "QP Panel Items"},
                                                   {"playbackFiles", "Playback Files"},
                                                   {"_retry", "Deferred Items"}};
    auto it = labels.find(key);
    const QString label = it != labels.end() ? it->second : key;
    if (count <= 0) return QStringLiteral("Retrying %1...").arg(label);
    return QStringLiteral("Ingesting %1 %2...").arg(count).arg(label);
}

// One phase: a query, its reading, and for channel names the write it awaits.
struct RunPhase {
    QString key;
    QString timingName;
    const char* document;
    QString operation;
    bool withUser;
    // Reads the data into the run's lists; throws on a row of the wrong shape. Returns
    // the "Downloaded ..." count words.
    std::function<QString(const Json& data)> read;
    // Channel names: the write the phase awaits before it completes.
    std::function<QFuture<void>()> afterRead;
};

// One run: the phases in order, each awaited, then the ingest.
struct InitialDownloadNotifier::Run {
    QPointer<InitialDownloadNotifier> owner;
    // Client and user are fixed at the start, so the phases of one run ask for the same user even
    // if someone else signs in meanwhile.
    std::shared_ptr<GraphqlClient> client;
    QString userId;
    IngestLists lists;
    std::vector<QString> channelNames;
    std::vector<RunPhase> phases;
    // Index of the phase under way. It goes up after each phase, failed or not, and at
    // phases.size() the downloads are over.
    std::size_t next = 0;
    bool full = true;
    // total covers the whole run; phase is restarted for each query and once more before the
    // ingest.
    QElapsedTimer total, phase;
    // endRun finishes this once. Should the run be dropped earlier, the QPromise destructor
    // cancels the future, so a waiting caller is not left pending.
    QPromise<std::optional<FullSyncIngestResult>> promise;
};

InitialDownloadNotifier::InitialDownloadNotifier(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {}

InitialDownloadNotifier::~InitialDownloadNotifier() = default;

void InitialDownloadNotifier::setState(InitialDownloadState s) {
    _state = std::move(s);
    emit stateChanged();
}

QVariantMap InitialDownloadNotifier::statusMap() const {
    QVariantMap m;
    for (const auto& [k, v] : _state.statuses)
        m.insert(k, toString(v));
    return m;
}

QVariantMap InitialDownloadNotifier::errorMap() const {
    QVariantMap m;
    for (const auto& [k, v] : _state.errors)
        m.insert(k, v ? QVariant(*v) : QVariant());
    return m;
}

QFuture<std::optional<FullSyncIngestResult>> InitialDownloadNotifier::downloadAll() {
    return start(true);
}

// Runs four of the phases (brands, channel names, profiles, fixtures) and ingests three lists,
// leaving patches, groups, shows and the rest alone.
QFuture<std::optional<FullSyncIngestResult>> InitialDownloadNotifier::downloadFixtureData() {
    return start(false);
}

// The client and user are asked for at each call, so a notifier made before the sign-in works
// afterwards. Without either of them the answer is a finished future holding nullopt, and _state
// is not touched. A caller must therefore take nullopt as "not downloaded", not as an account
// without data.
QFuture<std::optional<FullSyncIngestResult>> InitialDownloadNotifier::start(bool full) {
    auto client = _services.client ? _services.client() : nullptr;
    const QString user = _services.userId ? _services.userId() : QString();
    if (!client || user.isEmpty()) {
        logAt(Logs::error, QStringLiteral("%1: client=%2, userId=%3")
                               .arg(full ? QStringLiteral("Cannot download")
                                         : QStringLiteral("Cannot download fixture data"),
                                    client ? QStringLiteral("ok") : QStringLiteral("null"),
                                    user.isEmpty() ? QStringLiteral("null") : user));
        QPromise<std::optional<FullSyncIngestResult>> p;
        p.start();
        p.addResult(std::nullopt);
        p.finish();
        return p.future();
    }
    auto run = std::make_shared<Run>();
    run->owner = this;
    run->client = std::move(client);
    run->userId = user;
    run->full = full;
    run->promise.start();
    auto future = run->promise.future();
    setState(InitialDownloadState{.isRunning = true});
    run->total.start();
    run->phase.start();
    logAt(Logs::info,
          full ? QStringLiteral("Starting full initial download for userId=%1...").arg(user)
               : QStringLiteral("Starting fixture-data download for userId=%1...").arg(user));
    run->phases = buildPhases(*run);
    nextPhase(run);
    return future;
}

std::vector<RunPhase> InitialDownloadNotifier::buildPhases(Run& run) {
    // The lambdas take the run by raw pointer because the run itself owns them through its phases;
    // a shared pointer would close a cycle and the run would never be freed. The pointer is valid
    // when they are called, since the calling code holds the run.
    Run* r = &run;
    std::vector<RunPhase> all;
    all.push_back({"brands",
                   "Phase 1 (brands) took ",
                   kLoadBrands,
                   "LoadBrands",
                   false,
                   [r](const Json& d) {
                       r->lists.brands = readRows<BrandPayload>(rootList(d, "brands"));
                       return QStringLiteral("%1 brands").arg(r->lists.brands.size());
                   },
                   {}});
    all.push_back({"channelNames", "Phase 2 (channelNames) took ", kGetChannelNames,
                   "GetChannelNames", false,
                   [r](const Json& d) {
                       r->channelNames.clear();
                       for (const auto& row : rootList(d, "channel_names"))
                           r->channelNames.push_back(payload::readText(row, "name", QString()));
                       return QStringLiteral("%1 channel names").arg(r->channelNames.size());
                   },
                   [this, r] {
                       // Runs after read has filled channelNames. With no database it throws
                       // before any future exists; afterQuery catches that apart from a failed
                       // write and marks the phase failed.
                       auto db = _services.database ? _services.database() : nullptr;
                       if (!db) throw std::runtime_error("local database is not open");
                       return db->channelNameRepo->replaceAll(r->channelNames);
                   }});
    // The order of these push_back calls is the order of the queries. A fixture-data run skips
    // patches and stops after fixtures, which leaves it four phases against the thirteen of a full
    // run.
    if (run.full)
        all.push_back({"patches",
                       "Phase 3 (patches) took ",
                       kLoadMyPatches,
                       "LoadMyPatches",
                       true,
                       [r](const Json& d) {
                           r->lists.patches = readRows<PatchPayload>(rootList(d, "patches"));
                           return QStringLiteral("%1 patches").arg(r->lists.patches.size());
                       },
                       {}});
    all.push_back({"profiles",
                   "Phase 4 (profiles) took ",
                   kLoadMyProfiles,
                   "LoadMyProfiles",
                   true,
                   [r](const Json& d) {
                       r->lists.profiles =
                           readRows<FixtureProfilePayload>(rootList(d, "fixture_profiles"));
                       return QStringLiteral("%1 profiles").arg(r->lists.profiles.size());
                   },
                   {}});
    all.push_back({"fixtures",
                   "Phase 5 (fixtures) took ",
                   kLoadMyFixtures,
                   "LoadMyFixtures",
                   true,
                   [r](const Json& d) {
                       r->lists.fixtures = readRows<FixturePayload>(rootList(d, "fixtures"));
                       return QStringLiteral("%1 fixtures").arg(r->lists.fixtures.size());
                   },
                   {}});
    if (!run.full) return all;
    all.push_back(
        {"fixtureGroups",
         "Phase 6 (fixtureGroups) took ",
         kLoadMyFixtureGroups,
         "LoadMyFixtureGroups",
         true,
         [r](const Json& d) {
             // Passing false to flattenIds keeps a group whose relation is missing apart from one
             // with no fixtures: the first gets no fixture_ids key, the second an empty list. The
             // debug line can then print null for one and [] for the other.
             std::vector<FixtureGroupPayload> out;
             for (const auto& row : rootList(d, "fixture_groups"))
                 out.push_back(FixtureGroupPayload::fromJson(
                     flattenIds(row, "fixtures", "fixture_id", "fixture_ids", false)));
             if (Logs::debug.enabled())
                 for (const auto& g : out) {
                     QStringList ids;
                     if (g.fixtureIds)
                         for (auto id : *g.fixtureIds)
                             ids << QString::number(id);
                     logAt(Logs::debug,
                           QStringLiteral("FixtureGroup \"%1\" (serverId=%2): fixtureIds=%3")
                               .arg(g.name, payload::show(g.id),
                                    g.fixtureIds
                                        ? QStringLiteral("[%1]").arg(ids.join(QStringLiteral(", ")))
                                        : QStringLiteral("null")));
                 }
             r->lists.fixtureGroups = std::move(out);
             return QStringLiteral("%1 fixture groups").arg(r->lists.fixtureGroups.size());
         },
         {}});
    all.push_back({"effects",
                   "Phase 7 (effects) took ",
                   kLoadMyEffects,
                   "LoadMyEffects",
                   true,
                   [r](const Json& d) {
                       r->lists.effects =
                           readRows<EffectPayload>(rootList(d, "effects"), {"channel_updates"});
                       return QStringLiteral("%1 effects").arg(r->lists.effects.size());
                   },
                   {}});
    all.push_back({"shows",
                   "Phase 8-10 (shows bundle) took ",
                   kLoadMyShows,
                   "LoadMyShows",
                   true,
                   [r](const Json& d) {
                       // One nested reply is split into three flat lists linked by ids. The rows
                       // are walked from the original showRow, since flattenIds has removed them
                       // from the copy given to the payload. A show with 2 rows of 3 frames each
                       // gives 1 show, 2 rows and 6 frames. The lists move into the run only at
                       // the end, so a bad frame leaves all three unset instead of shows without
                       // their rows.
                       std::vector<ShowPayload> shows;
                       std::vector<TimelineRowPayload> rows;
                       std::vector<TimelineFramePayload> frames;
                       for (const auto& showRow : rootList(d, "shows")) {
                           json::requireObject(showRow, "shows");
                           shows.push_back(ShowPayload::fromJson(flattenIds(
                               showRow, "timeline_rows", "id", "timeline_row_ids", true)));
                           const Json* rowList = json::findList(showRow, "timeline_rows");
                           if (!rowList) continue;
                           for (const auto& row : *rowList) {
                               rows.push_back(TimelineRowPayload::fromJson(flattenIds(
                                   row, "timeline_frames", "id", "timeline_frame_ids", true)));
                               const Json* frameList = json::findList(row, "timeline_frames");
                               if (!frameList) continue;
                               for (const auto& f : *frameList)
                                   frames.push_back(TimelineFramePayload::fromJson(f));
                           }
                       }
                       r->lists.shows = std::move(shows);
                       r->lists.timelineRows = std::move(rows);
                       r->lists.timelineFrames = std::move(frames);
                       return QStringLiteral("%1 shows, %2 rows, %3 frames")
                           .arg(r->lists.shows.size())
                           .arg(r->lists.timelineRows.size())
                           .arg(r->lists.timelineFrames.size());
                   },
                   {}});
    all.push_back(
        {"effectPresets",
         "Phase 11 (effectPresets) took ",
         kLoadMyEffectPresets,
         "LoadMyEffectPresets",
         true,
         [r](const Json& d) {
             r->lists.effectPresets = readRows<EffectPresetPayload>(rootList(d, "effect_presets"));
             return QStringLiteral("%1 effect presets").arg(r->lists.effectPresets.size());
         },
         {}});
    all.push_back(
        {"panelItemPresets",
         "Phase 11b (panelItemPresets) took ",
         kLoadMyPanelItemPresets,
         "LoadMyPanelItemPresets",
         true,
         [r](const Json& d) {
             r->lists.panelItemPresets = readRows<PanelItemPresetPayload>(
                 rootList(d, "panel_item_presets"), {"panel_ui", "channel_updates"});
             return QStringLiteral("%1 panel item presets").arg(r->lists.panelItemPresets.size());
         },
         {}});
    all.push_back(
        {"effectsPanels",
         "Phase 12-14 (panels bundle) took ",
         kLoadMyEffectsPanels,
         "LoadMyEffectsPanels",
         true,
         [r](const Json& d) {
             // The shows nested in a panel become link entries of their own, each carrying the
             // panel's id: panel 7 with [{show_id: 3, layout_index: 0}] gives the link (7, 3, 0).
             std::vector<EffectsPanelPayload> panels;
             std::vector<EffectsPanelShowPayload> links;
             for (const auto& row : rootList(d, "effects_panels")) {
                 json::requireObject(row, "effects_panels");
                 const std::int64_t panelId = json::require<std::int64_t>(row, "id");
                 if (const Json* shows = json::findList(row, "shows"))
                     for (const auto& s : *shows) {
                         json::requireObject(s, "shows");
                         links.push_back(EffectsPanelShowPayload{
                             .effectsPanelId = panelId,
                             .showId = json::require<std::int64_t>(s, "show_id"),
                             .layoutIndex = json::require<std::int64_t>(s, "layout_index")});
                     }
                 Json rest = row;
                 rest.erase("shows");
                 panels.push_back(EffectsPanelPayload::fromJson(rest));
             }
             r->lists.effectsPanels = std::move(panels);
             r->lists.effectsPanelShows = std::move(links);
             r->lists.effectsPanelItems = readRows<EffectsPanelItemPayload>(
                 rootList(d, "effects_panel_items"), {"panel_ui"});
             return QStringLiteral("%1 panels, %2 panel-show links, %3 panel items")
                 .arg(r->lists.effectsPanels.size())
                 .arg(r->lists.effectsPanelShows.size())
                 .arg(r->lists.effectsPanelItems.size());
         },
         {}});
    all.push_back({"queuePlaybackPanels",
                   "Phase 15-16 (QP bundle) took ",
                   kLoadMyQueuePlaybackPanels,
                   "LoadMyQueuePlaybackPanels",
                   true,
                   [r](const Json& d) {
                       r->lists.queuePlaybackPanels = readRows<QueuePlaybackPanelPayload>(
                           rootList(d, "queue_playback_panels"));
                       r->lists.queuePlaybackPanelItems = readRows<QueuePlaybackPanelItemPayload>(
                           rootList(d, "queue_playback_panel_items"), {"effects", "icon_data"});
                       return QStringLiteral("%1 QP panels, %2 QP items")
                           .arg(r->lists.queuePlaybackPanels.size())
                           .arg(r->lists.queuePlaybackPanelItems.size());
                   },
                   {}});
    all.push_back(
        {"playbackFiles",
         "Phase 17 (playbackFiles) took ",
         kLoadMyPlaybackFiles,
         "LoadMyPlaybackFiles",
         true,
         [r](const Json& d) {
             r->lists.playbackFiles = readRows<PlaybackFilePayload>(rootList(d, "playback_files"));
             return QStringLiteral("%1 playback files").arg(r->lists.playbackFiles.size());
         },
         {}});
    return all;
}

// Only marks the phase. The caller must go on to advance() itself, or the run would stop there
// without an answer to whoever awaits it.
void InitialDownloadNotifier::failPhase(const RunPtr&, const QString& key, const QString& error) {
    setState(_state.withEntity(key, EntityDownloadStatus::failed, error));
}

// Works through the phases one at a time: afterQuery comes back here only once a reply is dealt
// with, so a run has at most one query in flight.
void InitialDownloadNotifier::nextPhase(const RunPtr& run) {
    if (run->next >= run->phases.size()) {
        finishDownloads(run);
        return;
    }
    const RunPhase& p = run->phases[run->next];
    run->phase.restart();
    setState(_state.withEntity(p.key, EntityDownloadStatus::inProgress));
    // Whole tables: their replies are parsed off the UI thread.
    GraphqlRequest req{.document = QString::fromUtf8(p.document),
                       .operationName = p.operation,
                       .parseOffThread = true};
    if (p.withUser) req.variables = Json{{"userId", run->userId.toStdString()}};
    QFuture<GraphqlResponse> f;
    // A throw from execute() itself goes to afterQuery as a transport error, just like a future
    // that fails later, so both count as a failure of this phase and the next one begins.
    try {
        f = run->client->execute(req);
    } catch (...) {
        f = QFuture<GraphqlResponse>();
        afterQuery(run, std::nullopt, failureText(std::current_exception()));
        return;
    }
    // result() throws what the future has stored, so a failed request lands in the catch and goes
    // on as text.
    _guard.on(f).then([this, run](QFuture<GraphqlResponse> done) {
        try {
            afterQuery(run, done.result(), {});
        } catch (...) {
            afterQuery(run, std::nullopt, failureText(std::current_exception()));
        }
    });
}

void InitialDownloadNotifier::afterQuery(const RunPtr& run, std::optional<GraphqlResponse> r,
                                         const QString& transportError) {
    const RunPhase& p = run->phases[run->next];
    // Called once on each path through afterQuery, failed or not. It logs the elapsed time before
    // nextPhase, which restarts that timer. The reference p stays valid because the captured run
    // keeps the phases alive and their vector does not change once built.
    const auto advance = [this, run, &p] {
        if (run->full)
            logAt(Logs::debug,
                  p.timingName + QString::number(run->phase.elapsed()) + QStringLiteral("ms"));
        ++run->next;
        nextPhase(run);
    };
    // An error in the reply is logged but does not end the phase by itself: GraphQL can send data
    // beside errors, and such data is still read below. Only missing data fails the phase here.
    if (r && r->hasError()) {
        logAt(Logs::error, p.withUser
                               ? QStringLiteral("GraphQL query exception on %1 (userId=%2): %3")
                                     .arg(p.operation, run->userId, *r->errorMessage)
                               : QStringLiteral("GraphQL query exception on %1: %2")
                                     .arg(p.operation, *r->errorMessage));
    }
    if (!transportError.isEmpty())
        logAt(Logs::error, QStringLiteral("Failed to download %1").arg(p.key), transportError);
    // Covers both a request that failed and a reply whose data is null. The state gets the plain
    // text "No data"; the cause goes to the log only.
    if (!r || r->data.is_null()) {
        if (p.key == QLatin1String("brands"))
            logAt(Logs::warn, QStringLiteral("Brands query returned no data (exception: %1)")
                                  .arg(r && r->errorMessage        ? *r->errorMessage
                                       : !transportError.isEmpty() ? transportError
                                                                   : QStringLiteral("null")));
        failPhase(run, p.key, QStringLiteral("No data"));
        advance();
        return;
    }
    QString counts;
    try {
        counts = p.read(r->data);
    } catch (...) {
        const QString e = failureText(std::current_exception());
        logAt(Logs::error, QStringLiteral("Failed to download %1").arg(p.key), e);
        failPhase(run, p.key, e);
        advance();
        return;
    }
    // Shared by the phases that are done once read and by channel names, which are done only when
    // their write has ended. It captures by value what it needs later, as it may run after this
    // call has returned.
    const auto complete = [this, run, counts, advance, key = p.key] {
        setState(_state.withEntity(key, EntityDownloadStatus::completed));
        logAt(Logs::debug, QStringLiteral("Downloaded ") + counts);
        advance();
    };
    if (!p.afterRead) {
        complete();
        return;
    }
    QFuture<void> w;
    try {
        w = p.afterRead();
    } catch (...) {
        const QString e = failureText(std::current_exception());
        logAt(Logs::error, QStringLiteral("Failed to download %1").arg(p.key), e);
        failPhase(run, p.key, e);
        advance();
        return;
    }
    // The future has already finished here, so waitForFinished() does not block; it is called to
    // rethrow the exception of a failed write, as a void future has no result to ask for. Marking
    // the phase completed before this point would report names that are not stored yet.
    _guard.on(w).then([this, run, complete, key = p.key, advance](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            const QString e = failureText(std::current_exception());
            logAt(Logs::error, QStringLiteral("Failed to download %1").arg(key), e);
            setState(_state.withEntity(key, EntityDownloadStatus::failed, e));
            advance();
            return;
        }
        complete();
    });
}

void InitialDownloadNotifier::finishDownloads(const RunPtr& run) {
    const auto& l = run->lists;
    // The counts have to be logged before startIngest moves the lists out. Each arg() replaces the
    // lowest-numbered placeholder left, so the calls must follow the order of %1 to %18.
    if (run->full)
        logAt(Logs::info,
              QStringLiteral("All downloads complete in %1ms. Counts: brands=%2, patches=%3, "
                             "profiles=%4, fixtures=%5, fixtureGroups=%6, effects=%7, shows=%8, "
                             "rows=%9, frames=%10, presets=%11, panelItemPresets=%12, panels=%13, "
                             "panelShows=%14, panelItems=%15, qpPanels=%16, qpItems=%17, "
                             "playbackFiles=%18")
                  .arg(run->total.elapsed())
                  .arg(l.brands.size())
                  .arg(l.patches.size())
                  .arg(l.profiles.size())
                  .arg(l.fixtures.size())
                  .arg(l.fixtureGroups.size())
                  .arg(l.effects.size())
                  .arg(l.shows.size())
                  .arg(l.timelineRows.size())
                  .arg(l.timelineFrames.size())
                  .arg(l.effectPresets.size())
                  .arg(l.panelItemPresets.size())
                  .arg(l.effectsPanels.size())
                  .arg(l.effectsPanelShows.size())
                  .arg(l.effectsPanelItems.size())
                  .arg(l.queuePlaybackPanels.size())
                  .arg(l.queuePlaybackPanelItems.size())
                  .arg(l.playbackFiles.size()));
    else
        logAt(Logs::info, QStringLiteral("Fixture-data downloads complete in %1ms. Counts: "
                                         "brands=%2, profiles=%3, fixtures=%4")
                              .arg(run->total.elapsed())
                              .arg(l.brands.size())
                              .arg(l.profiles.size())
                              .arg(l.fixtures.size()));
    if (run->full)
        logAt(Logs::info, QStringLiteral("Handing downloaded payloads to ingest layer..."));
    run->phase.restart();
    auto s = _state;
    s.ingestingLabel = run->full ? QStringLiteral("Starting ingest...")
                                 : QStringLiteral("Ingesting fixture data...");
    setState(s);
    // The wait gives the screen a chance to draw the new label before the ingest starts its work.
    afterFrame([this, run] { startIngest(run); });
}

void InitialDownloadNotifier::afterFrame(std::function<void()> next) {
    QFuture<void> f = frameDrawn();
    if (f.isFinished()) {
        next();
        return;
    }
    // Whether the frame future finishes or is cancelled, the run goes on.
    auto once = std::make_shared<std::function<void()>>(std::move(next));
    // Both handlers share one function object. Whichever comes first swaps it for null before
    // calling it, so the next step cannot run twice, and what it captured, the run included, is
    // let go after the call.
    _guard.on(f)
        .then([once](QFuture<void>) {
            if (*once) std::exchange(*once, nullptr)();
        })
        .onCanceled([once] {
            if (*once) std::exchange(*once, nullptr)();
        });
}

QFuture<void> InitialDownloadNotifier::frameDrawn() {
    // Without a frame service there is nothing to wait for, so the future returned is already
    // finished and afterFrame goes on at once.
    if (_services.nextFrame) return _services.nextFrame();
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

void InitialDownloadNotifier::startIngest(const RunPtr& run) {
    std::shared_ptr<SyncIngestNotifier> ingest;
    QFuture<FullSyncIngestResult> f;
    try {
        ingest = _services.ingest ? _services.ingest() : nullptr;
        if (!ingest) throw std::runtime_error("the ingest is not available");
        SyncIngestNotifier::PhaseCallback cb;
        // In a full run the callback shows the entity being ingested and returns the frame's
        // future, so the ingest can let the screen draw between its steps. The QPointer covers an
        // ingest that outlives the notifier: the callback then touches nothing. A fixture-data run
        // passes no callback and keeps the label set in finishDownloads.
        if (run->full) {
            QPointer<InitialDownloadNotifier> self(this);
            cb = [self](const QString& key, int count) -> QFuture<void> {
                if (!self) return QFuture<void>();
                auto s = self->_state;
                s.ingestingLabel = ingestCaption(key, count);
                self->setState(s);
                return self->frameDrawn();
            };
        }
        // The rows are moved, not copied, since they can be whole tables, and the run is left with
        // freshly made empty lists instead of moved-from ones.
        IngestLists lists = std::move(run->lists);
        run->lists = IngestLists{};
        if (!run->full) {
            IngestLists reduced;
            reduced.brands = std::move(lists.brands);
            reduced.profiles = std::move(lists.profiles);
            reduced.fixtures = std::move(lists.fixtures);
            lists = std::move(reduced);
        }
        f = ingest->ingestAll(std::move(lists), std::move(cb));
    } catch (...) {
        // A missing ingest, or a throw before there is a future, ends the run here; otherwise
        // nothing would finish the promise and the caller would go on waiting.
        endRun(run, std::nullopt, failureText(std::current_exception()));
        return;
    }
    // The lambda captures ingest only to keep it alive until its future has finished.
    _guard.on(f).then([this, run, ingest](QFuture<FullSyncIngestResult> done) {
        try {
            endRun(run, done.result(), {});
        } catch (...) {
            endRun(run, std::nullopt, failureText(std::current_exception()));
        }
    });
}

// Ends a started run, good or bad, and must finish the promise on both paths. The state is reset
// first, so code that resumes on the future already sees isRunning false; the statuses and errors
// of the phases stay for whoever reads them.
void InitialDownloadNotifier::endRun(const RunPtr& run, std::optional<FullSyncIngestResult> result,
                                     const QString& error) {
    auto s = _state;
    s.isRunning = false;
    s.ingestingLabel.reset();
    setState(s);
    // No result means that the ingest itself did not come through. Failed phases, and rows that
    // the ingest counts as failed or deferred, still give a result.
    if (!result) {
        logAt(Logs::error,
              run->full ? QStringLiteral("Full initial download failed")
                        : QStringLiteral("Fixture-data download failed"),
              error);
        run->promise.addResult(std::nullopt);
        run->promise.finish();
        return;
    }
    if (run->full) {
        logAt(Logs::debug, QStringLiteral("Ingest took %1ms").arg(run->phase.elapsed()));
        if (result->totalDeferred() > 0)
            logAt(Logs::warn, QStringLiteral("Initial download completed with %1 deferred items "
                                             "(unresolvable dependencies)")
                                  .arg(result->totalDeferred()));
        if (result->totalFailed() > 0)
            logAt(Logs::warn, QStringLiteral("Ingest failures breakdown:\n") + result->toString());
    }
    logAt(Logs::success, QStringLiteral("%1 complete in %2ms: %3 ingested, %4 failed, %5 deferred")
                             .arg(run->full ? QStringLiteral("Full initial download")
                                            : QStringLiteral("Fixture-data download"))
                             .arg(run->total.elapsed())
                             .arg(result->totalIngested())
                             .arg(result->totalFailed())
                             .arg(result->totalDeferred()));
    // This comes last because the logging above still reads result, which is moved away here.
    run->promise.addResult(std::move(result));
    run->promise.finish();
}

Provider<InitialDownloadNotifier> initialDownloadProvider{
    "initialDownloadProvider", [](Ref& ref) {
        auto graphql = ref.read(graphqlClientProvider);
        auto user = ref.read(currentUserIdProvider);
        ProviderContainer* container = &ref.container();
        InitialDownloadNotifier::Services s;
        // The client and user are asked of their notifiers at each download, while the ingest and
        // the database are read from the container only when a run gets to them.
        s.client = [graphql]() -> std::shared_ptr<GraphqlClient> { return graphql->client(); };
        s.userId = [user] { return user->userId(); };
        s.ingest = [container] { return container->read(syncIngestProvider); };
        s.database = [container] { return container->read(databaseProvider); };
        return std::make_shared<InitialDownloadNotifier>(std::move(s));
    }};

} // namespace kl
