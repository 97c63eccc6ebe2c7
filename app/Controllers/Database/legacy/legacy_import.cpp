/*
 * Moves the records of the older box files into the SQL database and queues the edits made offline
 * for sending. The run opens the boxes, binds each record type to its table, then copies type by
 * type in an order that puts a record's targets before the records that point at them. The steps
 * share one map per type from box key to new local row id; a later step can link to an earlier
 * record only through that map or through a server id already stored. Links that cannot be known
 * on the first write are filled in by a second pass. After the copying, the id pairs are saved and
 * the queue entries are built from the stored rows, so those two come last. It all happens inside
 * one database transaction, and the done flag is written in it too.
 */
#include "Controllers/Database/legacy/legacy_import.h"

#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/fixture_group_repo.h"
#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"
#include "Controllers/Database/sql/repos/sync_priority.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <concepts>
#include <deque>
#include <set>
#include <unordered_map>

namespace kl {

using sql::SqlSession;
namespace L = legacy;

// Leaves out `failed`, because a refused record left no row; the sum is of rows written for
// counted types. With 3 brands, 2 patches and 1 failure it gives 5.
int MigrationStats::total() const {
    return brands + patches + profiles + fixtures + fixtureGroups + shows + rows + frames +
           effects + effectPresets + effectsPanels + panelItems + queuePanels + queueItems +
           playbackFiles;
}

// The order of these entries is relied on: summary() pairs its labels with them by position. A new
// counter has to go in at the same place in both lists, and before "failed" and "total".
std::vector<std::pair<QString, int>> MigrationStats::toAnalyticsParams() const {
    return {{QStringLiteral("brands"), brands},
            {QStringLiteral("patches"), patches},
            {QStringLiteral("profiles"), profiles},
            {QStringLiteral("fixtures"), fixtures},
            {QStringLiteral("fixture_groups"), fixtureGroups},
            {QStringLiteral("shows"), shows},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("frames"), frames},
            {QStringLiteral("effects"), effects},
            {QStringLiteral("effect_presets"), effectPresets},
            {QStringLiteral("effects_panels"), effectsPanels},
            {QStringLiteral("panel_items"), panelItems},
            {QStringLiteral("queue_panels"), queuePanels},
            {QStringLiteral("queue_items"), queueItems},
            {QStringLiteral("playback_files"), playbackFiles},
            {QStringLiteral("failed"), failed},
            {QStringLiteral("total"), total()}};
}

// Builds one "label: number" line per counter by walking the labels and toAnalyticsParams() side
// by side.
QString MigrationStats::summary() const {
    static const char* const labels[] = {"Brands: ",
                                         "Patches: ",
                                         "Profiles: ",
                                         "Fixtures: ",
                                         "FixtureGroups: ",
                                         "Shows: ",
                                         "Rows: ",
                                         "Frames: ",
                                         "Effects: ",
                                         "EffectPresets: ",
                                         "EffectsPanels: ",
                                         "EffectsPanelItems: ",
                                         "QueuePlaybackPanels: ",
                                         "QueuePlaybackPanelItems: ",
                                         "PlaybackFiles: ",
                                         "Failed: "};
    const auto params = toAnalyticsParams();
    QStringList lines;
    // Sixteen labels meet the first sixteen of seventeen entries, so index 11 joins
    // "EffectsPanelItems: " to the panel_items count and index 15 joins "Failed: " to the
    // failures. The seventeenth entry, the total, is left out here; run() logs it on its own line.
    for (int n = 0; n < 16; ++n)
        lines << QLatin1String(labels[n]) + QString::number(params[std::size_t(n)].second);
    return lines.join(QLatin1Char('\n'));
}

namespace {

const QString kLog = QStringLiteral("Migration");

void logDebug(const QString& m) {
    Logs::debug.print(m, {.name = kLog});
}
void logInfo(const QString& m) {
    Logs::info.print(m, {.name = kLog});
}
void logWarn(const QString& m, const QString& error = {}) {
    Logs::warn.print(m, {.error = error, .name = kLog});
}
// Has meaning only inside a catch block, since std::current_exception() is null when no exception
// is being handled.
QString currentErrorText() {
    return QString::fromStdString(errorText(std::current_exception()));
}

// --- field access ---

qint64 intOf(const BoxValue& r, int f) {
    // Fields are found by position, so `f` has to be an index constant of this record's own type;
    // the constant of another type would read a different field. The kind of the value is not
    // looked at, so a field that may be null is read with optIntOf instead.
    return r.items[std::size_t(f)].i;
}
// Keeps null apart from 0, which matters to callers: for a queue item's group, null means no group
// while 0 means all fixtures.
std::optional<qint64> optIntOf(const BoxValue& r, int f) {
    const BoxValue& v = r.items[std::size_t(f)];
    if (v.isNull()) return std::nullopt;
    return v.i;
}
QString textOf(const BoxValue& r, int f) {
    return r.items[std::size_t(f)].s;
}
std::optional<QString> optTextOf(const BoxValue& r, int f) {
    const BoxValue& v = r.items[std::size_t(f)];
    if (v.isNull()) return std::nullopt;
    return v.s;
}
// Turns an empty text into "no value", so that columns such as the creator's id hold nothing
// rather than an empty string.
std::optional<QString> nonEmpty(const QString& s) {
    if (s.isEmpty()) return std::nullopt;
    return s;
}
bool boolOf(const BoxValue& r, int f) {
    return r.items[std::size_t(f)].b;
}
// Returns a reference into the record itself, with no copy, so the list may be walked only while
// the box still holds that record.
const std::vector<BoxKey>& refsOf(const BoxValue& r, int f) {
    return r.items[std::size_t(f)].keys();
}
// A date is stored as text in the old records. Empty text means no date and never reaches the
// parser.
std::optional<DateTime> dateOf(const BoxValue& r, int f) {
    const QString t = textOf(r, f);
    if (t.isEmpty()) return std::nullopt;
    return DateTime::tryParse(t.toStdString());
}

// --- JSON of legacy values ---

QJsonValue toJson(const BoxValue& v) {
    using K = BoxValue::Kind;
    // Recursive: lists, records and maps convert their parts through this same function, so nested
    // values come out as nested JSON.
    switch (v.kind) {
    case K::null:
        return QJsonValue::Null;
    case K::integer:
    case K::dateTime:
        // JSON numbers are doubles in Qt, so a whole number passes through exactly up to 2^53. A
        // date and time is written as its plain number, not as text.
        return QJsonValue(double(v.i));
    case K::real:
        return v.d;
    case K::boolean:
        return v.b;
    case K::text:
    case K::bigInt:
        return v.s;
    case K::bytes: {
        QJsonArray a;
        // Going through quint8 keeps each byte in 0 to 255; where char is signed, the byte 0xFF
        // would otherwise come out as -1.
        for (char c : v.bytes())
            a.append(int(quint8(c)));
        return a;
    }
    case K::intList: {
        QJsonArray a;
        for (qint64 x : v.ints())
            a.append(double(x));
        return a;
    }
    case K::realList: {
        QJsonArray a;
        for (double x : v.reals())
            a.append(x);
        return a;
    }
    case K::boolList: {
        QJsonArray a;
        for (bool x : v.bools())
            a.append(x);
        return a;
    }
    case K::textList:
        return QJsonArray::fromStringList(v.texts());
    // A record turns into an array of its fields in position order, since the field names are not
    // part of the value. Whoever reads the JSON has to know the positions.
    case K::list:
    case K::record: {
        QJsonArray a;
        for (const BoxValue& x : v.items)
            a.append(toJson(x));
        return a;
    }
    case K::map: {
        QJsonObject o;
        // A map keeps its keys and values alternately in one list: key at n, value at n + 1. The
        // bound n + 1 < size stops before a last key that has no value, so five items give two
        // pairs.
        for (std::size_t n = 0; n + 1 < v.items.size(); n += 2) {
            const BoxValue& k = v.items[n];
            // JSON objects take only text keys, so a key that is not text is written as its
            // number: 7 becomes "7". If the text "7" were also a key, the later pair would replace
            // the earlier one.
            const QString key = k.kind == K::text ? k.s : QString::number(k.i);
            o.insert(key, toJson(v.items[n + 1]));
        }
        return o;
    }
    case K::refList: {
        QJsonArray a;
        // Box keys may be numbers or text, and each keeps its own form in the array.
        for (const BoxKey& k : v.keys())
            a.append(k.isInt() ? QJsonValue(double(k.toInt())) : QJsonValue(k.toText()));
        return a;
    }
    }
    // Reached only by a kind value that no case above names; it is treated like null.
    return QJsonValue::Null;
}

// Gives the compact text of an array or an object.
QString jsonText(const QJsonValue& v) {
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Plain values, null among them, give a null string and not the word "null". Callers that
    // store the result get an empty text in that case.
    return QString();
}

// The UI data of a panel item, with its inhibitor flag under "inhibit".
std::pair<QString, bool> styleJson(const BoxValue& style) {
    // A style that is not a map converts to an empty object, so such an item still gets valid
    // text: {"inhibit":false}.
    QJsonObject o = toJson(style).toObject();
    // A missing flag, or one that is not a boolean, counts as false. The result is written back
    // into the object, so the JSON text and the separate column filled from the returned bool
    // agree.
    const bool inhibit = o.value(QStringLiteral("inhibit")).toBool(false);
    o.insert(QStringLiteral("inhibit"), inhibit);
    return {QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), inhibit};
}

// --- one entity's box and bookkeeping ---

struct Entity {
    // Has to match the type names used by kReplayKinds and snapshotJson(), because
    // createReplayRows() hands this text on as the type of the row to queue.
    QString typeKey; // outbox and id map type ("fixture")
    QString label;   // reference label ("Fixture")
    std::shared_ptr<CacheBox> box;
    int idField = 0;
    int localIdField = -1; // none for brands
    // Imported in this run, by record identity (the box key).
    std::map<BoxKey, std::int64_t> local;
    // Server ids already in the local table before the run.
    std::set<std::int64_t> existing;
    // The first record (key order) whose id or local id equals an id; 0 matches nothing.
    std::unordered_map<qint64, BoxKey> byId;
    // Finds the local row id for a server id in this type's own table. Keeping it as a function
    // value lets resolve() and resolveKey() be ordinary functions that serve every type.
    std::function<std::optional<std::int64_t>(SqlSession&, std::int64_t)> lookup;

    // Needs the box and both field indexes to be set first. It enters a record under its id and
    // under its local id, so a record with id 40 and local id 7 is found by either number. emplace
    // does not overwrite, so if a later record has the id 7, the number 7 still leads to the
    // earlier one.
    void index() {
        for (const auto& [key, rec] : box->entries()) {
            // Field access by position makes sense for records only, so a value of another kind is
            // left out of the index.
            if (rec.kind != BoxValue::Kind::record) continue;
            const qint64 id = intOf(rec, idField);
            if (id != 0) byId.emplace(id, key);
            if (localIdField >= 0)
                if (auto l = optIntOf(rec, localIdField); l && *l != 0) byId.emplace(*l, key);
        }
    }
    // The record's server id: its id once the server made it, none while it was created
    // offline (its id is then still its own local id).
    std::optional<std::int64_t> serverIdOf(const BoxValue& rec) const {
        // Worked cases: id 12 with local id 3 gives 12; id 12 with local id 12 gives none, because
        // the record still carries its own temporary number; id 12 with a null or zero local id
        // gives 12; id 0 or below gives none.
        const qint64 id = intOf(rec, idField);
        if (id < 1) return std::nullopt;
        // Without a local id field (brands) there is nothing to compare with, so a positive id
        // counts as the server's.
        if (localIdField < 0) return id;
        const auto l = optIntOf(rec, localIdField);
        if (!l || *l == 0 || *l != id) return id;
        return std::nullopt;
    }
    const BoxValue* record(const BoxKey& key) const { return box->get(key); }
    // Zero is checked apart because it stands for "no reference" in these records; index() does
    // not store it either.
    std::optional<BoxKey> keyOfId(qint64 id) const {
        if (id == 0) return std::nullopt;
        auto it = byId.find(id);
        if (it == byId.end()) return std::nullopt;
        return it->second;
    }
};

// The id map's entity types for records made offline: the prefix keeps them apart from the
// server-id pairs the first download reads.
constexpr const char* kOfflineKeyPrefix = "legacy-key:";

// Wraps the lookup of one table in a lambda without captures. The session is passed on each call,
// so the function holds no state of the run.
template <class Tr> auto lookupOf() {
    return
        [](SqlSession& s, std::int64_t serverId) { return EntityOps<Tr>::localIdOf(s, serverId); };
}

// Reads all server ids of a table in one query, so that alreadyThere() can test each record
// against a set in memory instead of asking the database each time. It is a picture of the table
// from before the import: rows written later in the run are not added to it.
template <class Tr> std::set<std::int64_t> serverIdsOf(SqlSession& s) {
    std::set<std::int64_t> out;
    const sql::SqlResult r =
        s.select(QStringLiteral("SELECT server_id FROM \"%1\" WHERE server_id IS NOT NULL")
                     .arg(EntityOps<Tr>::info().name));
    // Values that are not integers are passed over by get_if.
    for (const auto& row : r.rows)
        if (const auto* v = std::get_if<qint64>(&row[0])) out.insert(*v);
    return out;
}

// Carries the state of one run: the bound entities, the counters and the report. It is meant to be
// used once, since the maps and counters are never reset.
class Importer {
public:
    // Session and store are kept as references, so both have to outlive the importer.
    Importer(SqlSession& s, CacheBoxStore& store, MigrationProgressFn progress)
        : _s(s), _store(store), _progress(std::move(progress)) {}

    LegacyMigrationReport run();

private:
    // Binds an entity to its box and table. run() calls it for all types after the boxes are open
    // and before the first import step, because a step may look up a type that is imported later,
    // as importProfiles() does with fixtures.
    template <class Tr>
    Entity& entity(Entity& e, const char* type, const char* label, int recordType, int idField,
                   int localIdField) {
        e.typeKey = QString::fromLatin1(type);
        e.label = QString::fromLatin1(label);
        e.box = _store.box(L::boxNameOf(recordType));
        e.idField = idField;
        e.localIdField = localIdField;
        e.lookup = lookupOf<Tr>();
        e.existing = serverIdsOf<Tr>(_s);
        // Comes last, as it reads the box and the two field indexes set above.
        e.index();
        return e;
    }
    void report(const QString& message, int step) {
        if (_progress) _progress(message, step);
    }

    // A reference by legacy id: the record imported in this run, else the local row that
    // already carries that id as its server id.
    std::optional<std::int64_t> resolve(const Entity& e, std::optional<qint64> id,
                                        bool warn = true) {
        // A null or zero reference is an ordinary "points at nothing", so it ends here without a
        // warning.
        if (!id || *id == 0) return std::nullopt;
        // The box comes first: the id may be a temporary one made offline, which means something
        // only among the old records. A record that is in the box but was not written in this run,
        // for instance because its row was there already, falls through to the lookup by server
        // id.
        if (auto key = e.keyOfId(*id)) {
            if (auto it = e.local.find(*key); it != e.local.end()) return it->second;
        }
        // Server ids start at 1, so a negative number is not worth a query.
        if (*id > 0)
            if (auto found = e.lookup(_s, *id)) return found;
        if (warn)
            logWarn(e.label + QStringLiteral(" ID ") + QString::number(*id) +
                    QStringLiteral(" could not be resolved - reference may be broken"));
        return std::nullopt;
    }
    // A reference by record identity (a reference list's key).
    std::optional<std::int64_t> resolveKey(const Entity& e, const BoxKey& key, bool warn = true) {
        // A key names exactly one record, so no id comparison is needed for a record of this run.
        // Otherwise the record's server id is the only way to its row; a key without a record in
        // the box, or a record made offline and not imported, gives no result.
        if (auto it = e.local.find(key); it != e.local.end()) return it->second;
        const BoxValue* rec = e.record(key);
        if (rec) {
            if (auto sid = e.serverIdOf(*rec))
                if (auto found = e.lookup(_s, *sid)) return found;
        }
        if (warn)
            logWarn(e.label + QStringLiteral(" record ") + key.toDisplay() +
                    QStringLiteral(" could not be resolved - reference may be broken"));
        return std::nullopt;
    }
    // The local row an earlier run made from this offline record, by its legacy key.
    std::optional<std::int64_t> importedBefore(const Entity& e, const BoxValue& rec) const {
        // Zero cannot identify a record. persistIdMaps() skips it in the same way, so a query for
        // it would have nothing to find.
        const qint64 legacyId = intOf(rec, e.idField);
        if (legacyId == 0) return std::nullopt;
        const sql::SqlResult r = _s.select(
            QStringLiteral("SELECT drift_local_id FROM drift_hive_id_map WHERE entity_type = ? "
                           "AND hive_id = ?"),
            {offlineKeyType(e), legacyId});
        if (r.rows.empty()) return std::nullopt;
        if (const auto* v = std::get_if<qint64>(&r.rows[0][0])) return *v;
        return std::nullopt;
    }
    // Builds the type under which offline records are kept in the id map: for fixtures,
    // "legacy-key:fixture". importedBefore() reads with it and persistIdMaps() writes with it, so
    // the two always agree.
    static QString offlineKeyType(const Entity& e) {
        return QLatin1String(kOfflineKeyPrefix) + e.typeKey;
    }

    // Whether the record is already in the local table (by its computed server id).
    bool alreadyThere(const Entity& e, const BoxValue& rec) const {
        // A record made offline has no server id and is therefore never "already there"; write()
        // checks for those through importedBefore() instead.
        const auto sid = e.serverIdOf(rec);
        return sid && e.existing.count(*sid);
    }
    std::int64_t required(std::optional<std::int64_t> id, const char* what) {
        // Throws rather than returns, so it belongs inside a `build` function: write() catches the
        // error there, logs it and counts the record as failed. Called elsewhere, it could end the
        // whole run.
        if (!id) throw std::runtime_error(std::string(what) + " cannot be resolved");
        return *id;
    }

    // Writes one record's snapshot as a server write, with its server id in the same row,
    // and records it. A record that writes more than its row (a group's members) gets a
    // savepoint, so that a refused record leaves nothing behind; a single statement is
    // atomic on its own. `build` makes the snapshot; `name` is the record's name for the log,
    // or what makes it, only when the record fails (most records never need one).
    template <class Tr, class Snap, class Name, class Build>
    std::optional<std::int64_t> write(Entity& e, const BoxKey& key, const BoxValue& rec,
                                      const Name& name, int& counter, const Build& build,
                                      const std::function<void(std::int64_t)>& after = {}) {
        // Taken once before anything is written, because it decides two things: whether to search
        // for a row of an earlier run, and which server id goes into the new row.
        const auto serverId = e.serverIdOf(rec);
        // A record made offline has no server id to be found by: a run before this one (whose
        // flag went missing) kept its legacy key, and the row it made is taken again rather
        // than made twice.
        if (!serverId)
            if (auto earlier = importedBefore(e, rec);
                earlier && EntityOps<Tr>::byId(_s, *earlier)) {
                // The row joins this run's map so that later references find it, but the counter
                // stays as it is and `after` is not called, since nothing was written.
                e.local[key] = *earlier;
                return earlier;
            }
        const auto store = [&](SqlSession& s) {
            Snap snap = build();
            // The snapshot gives no local id of its own; the one that counts is the id that
            // write() hands back below.
            snap.localId = 0;
            auto c = Tr::toCompanion(snap);
            // Set on the same companion, so row and server id go in with one statement and there
            // is no moment at which the row exists without it.
            if (serverId) c.serverId = qint64(*serverId);
            const std::int64_t localId = EntityOps<Tr>::write(s, c);
            // Runs after the row exists, because it needs the new id, and still inside the
            // savepoint, so an error in it takes the row away again.
            if (after) after(localId);
            return localId;
        };
        try {
            // `build` runs within this try block, so a missing required reference ends in the
            // handler below just like an error from the database.
            const std::int64_t id = after ? _s.transaction(store) : store(_s);
            // Entered only after the write succeeded. A refused record stays out of the map, so
            // records that point at it do not get a link to a row that is not there.
            e.local[key] = id;
            ++counter;
            return id;
        } catch (...) {
            // One bad record must not stop the rest, so the error is logged and counted and the
            // caller gets no id.
            logWarn(QStringLiteral("Failed to import ") + e.typeKey + QLatin1Char(' ') +
                        recordName(name) + QStringLiteral(": "),
                    currentErrorText());
            ++_stats.failed;
            return std::nullopt;
        }
    }

    // The overload for callers that have the name at hand; the constrained template below takes a
    // function and calls it, so the text is put together only when a log line needs it.
    static QString recordName(const QString& name) { return name; }
    template <std::invocable F> static QString recordName(const F& name) { return name(); }

    void importBrands();
    void importPatches();
    void importProfiles();
    void importFixtures();
    void backfillProfiles();
    void importGroups();
    void importShows();
    void importRows();
    void importEffects();
    void importFrames();
    void importPresets();
    void importEffectsPanels();
    void importPanelItems();
    void importQueuePanels();
    void importQueueItems();
    void importPlaybackFiles();
    void importChannelNames();
    void importPanelShows();
    void persistIdMaps();
    void createReplayRows();
    int cascade(const QString& type, std::int64_t localId, std::set<QString>& done);
    bool addRow(const QString& type, std::int64_t localId, std::set<QString>& done);
    std::optional<QString> snapshotJson(const QString& type, std::int64_t localId,
                                        std::optional<std::int64_t>& serverId);
    // The user the queued edits are made for, read once: nothing in the run changes it.
    const std::optional<QString>& outboxUserId() {
        // Two levels of optional: the outer one is empty until the first read, the inner one is
        // empty when there is no user. That way "no user" is remembered too and not asked for
        // again.
        if (!_outboxUser) _outboxUser = repo::outboxUserId(_s, std::nullopt);
        return *_outboxUser;
    }

    SqlSession& _s;
    CacheBoxStore& _store;
    MigrationProgressFn _progress;
    MigrationStats _stats;
    LegacyMigrationReport _report;
    // Local brand ids by name, filled at the start of importFixtures() and extended there when a
    // fixture names a brand that has no row yet.
    std::map<QString, std::int64_t> _brandByName;
    std::optional<std::optional<QString>> _outboxUser;

    Entity _brands, _patches, _profiles, _fixtures, _groups, _shows, _rows, _frames, _effects,
        _presets, _panels, _panelItems, _queuePanels, _queueItems, _files;
};

// Shows the pattern the other steps follow: skip what is stored already, then let write() do the
// saving, the counting and the handling of errors.
void Importer::importBrands() {
    for (const auto& [key, rec] : _brands.box->entries()) {
        if (alreadyThere(_brands, rec)) continue;
        const QString name = textOf(rec, L::brand::name);
        write<BrandTraits, BrandSnapshot>(_brands, key, rec, name, _stats.brands,
                                          [&] { return BrandSnapshot{.name = name}; });
    }
}

// Patches refer to nothing else, so they can be written early. Groups, shows and both kinds of
// panels require one, which is why this step has to come before theirs.
void Importer::importPatches() {
    for (const auto& [key, rec] : _patches.box->entries()) {
        if (alreadyThere(_patches, rec)) continue;
        const QString name = textOf(rec, L::patch::name);
        write<PatchTraits, PatchSnapshot>(_patches, key, rec, name, _stats.patches, [&] {
            return PatchSnapshot{.name = name,
                                 .createdOn = DateTime::nowUtc(),
                                 .updatedOn = dateOf(rec, L::patch::updatedOn)};
        });
    }
}

// Profiles and fixtures point at each other: a fixture names its active profile, a profile names
// its fixture. Profiles go first, with the fixture link often still empty, and backfillProfiles()
// closes the circle once the fixtures have rows.
void Importer::importProfiles() {
    for (const auto& [key, rec] : _profiles.box->entries()) {
        if (alreadyThere(_profiles, rec)) continue;
        const QString name = textOf(rec, L::profile::name);
        write<FixtureProfileTraits, FixtureProfileSnapshot>(
            _profiles, key, rec, name, _stats.profiles, [&] {
                return FixtureProfileSnapshot{
                    .channelsJson = jsonText(toJson(rec.items[L::profile::channels])),
                    .colorMode = textOf(rec, L::profile::colorChannelMode),
                    .isTemplate = boolOf(rec, L::profile::isTemplate),
                    // Fixtures come later; those already stored resolve now, the rest in the
                    // back-fill.
                    .fixtureLocalId =
                        resolve(_fixtures, optIntOf(rec, L::profile::fixtureId), false),
                    .createdById = nonEmpty(textOf(rec, L::profile::createdBy)),
                    .createdOn = DateTime::nowUtc(),
                    .name = name,
                    .shared = boolOf(rec, L::profile::shared),
                    .updatedOn = dateOf(rec, L::profile::updatedOn),
                    .verified = boolOf(rec, L::profile::verified)};
            });
    }
}

// Writes the fixtures with their brand, patch and active profile, then sets the parents in a
// second pass over the ones that have a row.
void Importer::importFixtures() {
    // Two passes, so that a child stored before its parent keeps its parent.
    std::vector<BoxKey> imported;
    // Includes the brands importBrands() has just written, because this reads the table and not
    // the box. If two brands share a name, the last one read is used.
    for (const auto& b : EntityOps<BrandTraits>::select(_s))
        _brandByName[b.name] = b.localId;
    for (const auto& [key, rec] : _fixtures.box->entries()) {
        if (alreadyThere(_fixtures, rec)) continue;
        const QString name = textOf(rec, L::fixture::name);
        // The brand is shared by every fixture of that name, so it is written on its own and
        // stays even when this fixture is refused.
        std::optional<std::int64_t> brandId;
        const QString brandName = textOf(rec, L::fixture::brandName);
        if (!brandName.isEmpty()) {
            auto it = _brandByName.find(brandName);
            // The first fixture with an unknown brand name creates the brand, and the map makes
            // the following ones share it. Three fixtures named for one new brand lead to one
            // brand row. It is not added to the brand counter, which covers records of the brand
            // box.
            if (it == _brandByName.end()) {
                const std::int64_t b = EntityOps<BrandTraits>::upsert(
                    _s, BrandSnapshot{.name = brandName}, WriteSource::server, std::nullopt, false);
                it = _brandByName.emplace(brandName, b).first;
            }
            brandId = it->second;
        }
        const auto id =
            write<FixtureTraits, FixtureSnapshot>(_fixtures, key, rec, name, _stats.fixtures, [&] {
                const auto universe = optIntOf(rec, L::fixture::universe);
                const auto start = optIntOf(rec, L::fixture::startingDmxAddress);
                return FixtureSnapshot{
                    .name = name,
                    .createdOn = DateTime::nowUtc(),
                    .activeProfileId =
                        resolve(_profiles, optIntOf(rec, L::fixture::activeProfileId)),
                    .brandId = brandId,
                    .createdById = nonEmpty(textOf(rec, L::fixture::createdBy)),
                    .startingDmxAddress = start ? std::optional<int>(int(*start)) : std::nullopt,
                    .patchId = resolve(_patches, optIntOf(rec, L::fixture::patchId)),
                    .universe = universe ? std::optional<int>(int(*universe)) : std::nullopt,
                    .uniqueDmxId = optTextOf(rec, L::fixture::uniqueDmxId),
                    .deviceMac = optTextOf(rec, L::fixture::deviceMac),
                    .shared = boolOf(rec, L::fixture::shared),
                    .isDeprecated = boolOf(rec, L::fixture::deprecated),
                    .updatedOn = dateOf(rec, L::fixture::updatedOn),
                    .verified = boolOf(rec, L::fixture::verified)};
            });
        // Holds new rows and rows taken over from an earlier run, since write() gives an id for
        // both. Refused fixtures are missing here and get no second pass.
        if (id) imported.push_back(key);
    }
    // By now every fixture that could be written has its local id, so a child with key 1 finds a
    // parent with key 9.
    for (const BoxKey& key : imported) {
        const BoxValue& rec = *_fixtures.record(key);
        const auto parent = resolve(_fixtures, optIntOf(rec, L::fixture::parentFixtureId));
        if (!parent) continue;
        const std::int64_t id = _fixtures.local[key];
        // The whole row is read back, changed in one field and written again, so that the upsert
        // carries the values of the first pass with it.
        auto row = EntityOps<FixtureTraits>::byId(_s, id);
        if (!row) continue;
        row->parentFixtureId = parent;
        EntityOps<FixtureTraits>::upsert(_s, *row, WriteSource::server, std::nullopt, false);
    }
}

// The second half of the profile import; it has to run after importFixtures(), whose map it reads.
void Importer::backfillProfiles() {
    int count = 0;
    for (const auto& [key, rec] : _profiles.box->entries()) {
        const auto fixtureId = optIntOf(rec, L::profile::fixtureId);
        auto it = _profiles.local.find(key);
        // Looks only at profiles that got a row in this run. Those skipped as already stored are
        // left as they are.
        if (!fixtureId || it == _profiles.local.end()) continue;
        auto row = EntityOps<FixtureProfileTraits>::byId(_s, it->second);
        // A link set in the first pass is kept, so this fills gaps and replaces nothing.
        if (!row || row->fixtureLocalId) continue;
        // Now a miss is logged, because no later step could still resolve it.
        const auto fixture = resolve(_fixtures, fixtureId);
        if (!fixture) continue;
        row->fixtureLocalId = fixture;
        EntityOps<FixtureProfileTraits>::upsert(_s, *row, WriteSource::server, std::nullopt, false);
        ++count;
    }
    if (count > 0) logInfo(QStringLiteral("Back-filled fixtureLocalId on %1 profiles").arg(count));
}

// Writes a group and its members as one unit. Needs patches and fixtures to be done before.
void Importer::importGroups() {
    for (const auto& [key, rec] : _groups.box->entries()) {
        if (alreadyThere(_groups, rec)) continue;
        const QString name = textOf(rec, L::fixtureGroup::name);
        write<FixtureGroupTraits, FixtureGroupSnapshot>(
            _groups, key, rec, name, _stats.fixtureGroups,
            [&] {
                return FixtureGroupSnapshot{
                    .name = name,
                    .patchLocalId =
                        required(resolve(_patches, intOf(rec, L::fixtureGroup::patchId)),
                                 "The group's patch"),
                    .updatedOn = dateOf(rec, L::fixtureGroup::updatedOn)};
            },
            [&](std::int64_t groupId) {
                // This function is handed to write() as `after`, so group row and member list
                // share a savepoint. An error while setting the members removes the group row as
                // well.
                std::vector<std::int64_t> members;
                // Members are named by box key, not by id. One that has no row is logged and left
                // out, and the group keeps the others in their listed order.
                for (const BoxKey& f : refsOf(rec, L::fixtureGroup::fixtures)) {
                    if (auto id = resolveKey(_fixtures, f))
                        members.push_back(*id);
                    else
                        logWarn(QStringLiteral("  FixtureGroup \"%1\": could not resolve fixture "
                                               "record %2")
                                    .arg(name, f.toDisplay()));
                }
                // With no member found, the group is kept as an empty one and no member list is
                // written.
                if (!members.empty())
                    DriftFixtureGroupRepo::setFixturesIn(_s, groupId, members, WriteSource::server,
                                                         std::nullopt);
            });
    }
}

// Each show needs its patch and is refused without it. Rows are not handled here; importRows()
// reads the show's list afterwards.
void Importer::importShows() {
    for (const auto& [key, rec] : _shows.box->entries()) {
        if (alreadyThere(_shows, rec)) continue;
        const QString name = textOf(rec, L::show::name);
        write<ShowTraits, ShowSnapshot>(_shows, key, rec, name, _stats.shows, [&] {
            return ShowSnapshot{
                .name = name,
                .bpmMode = boolOf(rec, L::show::bpmMode),
                .defaultUniverse = int(intOf(rec, L::show::defaultUniverse)),
                .defaultFrameTime = int(intOf(rec, L::show::defaultFrameTime)),
                .patchLocalId =
                    required(resolve(_patches, intOf(rec, L::show::patchId)), "The show's patch"),
                .totalTime = int(intOf(rec, L::show::totalTime)),
                .playbackRate = rec.items[L::show::playbackRate].d,
                .createdOn = DateTime::nowUtc(),
                .updatedOn = dateOf(rec, L::show::updatedOn)};
        });
    }
}

// Goes through the shows rather than the rows, because the link is kept in the show's list and
// that is where the row's show id comes from. A row that no show lists is not imported.
void Importer::importRows() {
    for (const auto& [showKey, show] : _shows.box->entries()) {
        // Also finds shows that were stored before this run, through their server id, so new rows
        // of an old show are still taken in.
        const auto showId = resolveKey(_shows, showKey);
        if (!showId) continue;
        for (const BoxKey& key : refsOf(show, L::show::timelineRows)) {
            const BoxValue* rec = _rows.record(key);
            // A list may name a record that is gone, and two lists may name the same one. The last
            // test lets the first show in key order have the row.
            if (!rec || alreadyThere(_rows, *rec) || _rows.local.count(key)) continue;
            const QString name = textOf(*rec, L::timelineRow::name);
            write<TimelineRowTraits, TimelineRowSnapshot>(_rows, key, *rec, name, _stats.rows, [&] {
                return TimelineRowSnapshot{
                    .showLocalId = *showId,
                    .fixtureGroupLocalId =
                        resolve(_groups, optIntOf(*rec, L::timelineRow::fixtureGroupId)),
                    .fixtureLocalId = resolve(_fixtures, optIntOf(*rec, L::timelineRow::fixtureId)),
                    .layoutIndex = int(intOf(*rec, L::timelineRow::layoutIndex)),
                    .name = name,
                    .updatedOn = DateTime::nowUtc()};
            });
        }
    }
}

// Effects point at each other, as a sequence and its children or as the two ends of a fade. The
// first pass gives them rows, the second one sets the links, since an effect with key 1 may fade
// to one with key 9 that has no row yet.
void Importer::importEffects() {
    std::vector<BoxKey> imported;
    for (const auto& [key, rec] : _effects.box->entries()) {
        if (alreadyThere(_effects, rec)) continue;
        const auto id = write<EffectTraits, EffectSnapshot>(
            _effects, key, rec,
            [&] { return QStringLiteral("id=") + QString::number(intOf(rec, L::effect::id)); },
            _stats.effects,
            [&] {
                const BoxValue& updates = rec.items[L::effect::channelUpdates];
                const auto seq = optIntOf(rec, L::effect::sequenceIndex);
                return EffectSnapshot{
                    .name = textOf(rec, L::effect::name),
                    .type = textOf(rec, L::effect::type),
                    .channelUpdates = updates.items.empty() && updates.kind == BoxValue::Kind::list
                                          ? std::nullopt
                                          : std::optional<QString>(jsonText(toJson(updates))),
                    .duration = int(intOf(rec, L::effect::duration)),
                    .sequenceIndex = seq ? std::optional<int>(int(*seq)) : std::nullopt};
            });
        if (id) imported.push_back(key);
    }
    // The sequence parent of each child: the first effect (key order) that lists it.
    std::map<BoxKey, BoxKey> parentOf;
    for (const auto& [key, rec] : _effects.box->entries())
        for (const BoxKey& child : refsOf(rec, L::effect::sequenceList))
            parentOf.emplace(child, key);
    for (const BoxKey& key : imported) {
        const BoxValue& rec = *_effects.record(key);
        const auto seq = optIntOf(rec, L::effect::sequenceIndex);
        const auto from = optIntOf(rec, L::effect::fadeFromId);
        const auto to = optIntOf(rec, L::effect::fadeToId);
        // Most work is saved here: an effect without index, fades or parent has nothing to add, so
        // its row is neither read nor written again.
        if (!seq && !from && !to && !parentOf.count(key)) continue;
        try {
            auto row = EntityOps<EffectTraits>::byId(_s, _effects.local[key]);
            if (!row) continue;
            std::optional<std::int64_t> parent;
            if (auto p = parentOf.find(key); p != parentOf.end())
                parent = resolveKey(_effects, p->second, false);
            // The parent is looked up without a warning; if it has no row, the effect simply stays
            // without a sequence.
            row->sequenceLocalId = parent;
            row->fadeFromLocalId = resolve(_effects, from);
            row->fadeToLocalId = resolve(_effects, to);
            EntityOps<EffectTraits>::upsert(_s, *row, WriteSource::server, std::nullopt, false);
        } catch (...) {
            // The effect row from the first pass stays in place without its links. The failure
            // counter is left alone, because the record itself was imported.
            logWarn(QStringLiteral("Failed to update effect references for id=%1: ")
                        .arg(intOf(rec, L::effect::id)),
                    currentErrorText());
        }
    }
}

// Follows the rows to their frames in the same way importRows() follows the shows. Rows have to be
// done for the row id and effects for the effect each frame needs.
void Importer::importFrames() {
    for (const auto& [rowKey, row] : _rows.box->entries()) {
        // Rows that no show lists were not imported; their frames follow only a row that
        // was already stored.
        const auto rowId = resolveKey(_rows, rowKey, false);
        if (!rowId) continue;
        for (const BoxKey& key : refsOf(row, L::timelineRow::frames)) {
            const BoxValue* rec = _frames.record(key);
            // Passes over keys without a record, frames already stored, and a frame that another
            // row before this one has taken.
            if (!rec || alreadyThere(_frames, *rec) || _frames.local.count(key)) continue;
            write<TimelineFrameTraits, TimelineFrameSnapshot>(
                _frames, key, *rec,
                [&] {
                    return QStringLiteral("id=") +
                           QString::number(intOf(*rec, L::timelineFrame::id));
                },
                _stats.frames,
                [&] {
                    return TimelineFrameSnapshot{
                        .effectLocalId =
                            required(resolve(_effects, intOf(*rec, L::timelineFrame::effectId)),
                                     "The frame's effect"),
                        .timelineRowLocalId = *rowId,
                        .name = textOf(*rec, L::timelineFrame::name),
                        .layoutIndex = int(intOf(*rec, L::timelineFrame::layoutIndex)),
                        .duration = int(intOf(*rec, L::timelineFrame::duration)),
                        .updatedOn = dateOf(*rec, L::timelineFrame::updatedOn)};
                });
        }
    }
}

// A preset is a named use of one effect, so this comes after importEffects(), and a preset whose
// effect has no row is refused.
void Importer::importPresets() {
    for (const auto& [key, rec] : _presets.box->entries()) {
        if (alreadyThere(_presets, rec)) continue;
        const QString name = textOf(rec, L::effectPreset::name);
        write<EffectPresetTraits, EffectPresetSnapshot>(
            _presets, key, rec, name, _stats.effectPresets, [&] {
                return EffectPresetSnapshot{
                    .effectLocalId =
                        required(resolve(_effects, intOf(rec, L::effectPreset::effectId)),
                                 "The preset's effect"),
                    .name = name,
                    .category = nonEmpty(textOf(rec, L::effectPreset::category)),
                    .duration = int(intOf(rec, L::effectPreset::duration)),
                    .createdById = nonEmpty(textOf(rec, L::effectPreset::creatorId)),
                    .updatedOn = dateOf(rec, L::effectPreset::updatedOn)};
            });
    }
}

// Writes the panels without their contents. Their items and their shows are lists on the panel
// record, read later by importPanelItems() and importPanelShows(), which need the panel ids made
// here.
void Importer::importEffectsPanels() {
    for (const auto& [key, rec] : _panels.box->entries()) {
        if (alreadyThere(_panels, rec)) continue;
        const QString name = textOf(rec, L::effectsPanel::name);
        write<EffectsPanelTraits, EffectsPanelSnapshot>(
            _panels, key, rec, name, _stats.effectsPanels, [&] {
                return EffectsPanelSnapshot{
                    .patchLocalId =
                        required(resolve(_patches, intOf(rec, L::effectsPanel::patchId)),
                                 "The panel's patch"),
                    .name = name,
                    .tempo = int(intOf(rec, L::effectsPanel::tempo)),
                    .type = textOf(rec, L::effectsPanel::type),
                    .repeat = int(intOf(rec, L::effectsPanel::repeat)),
                    .createdById = nonEmpty(textOf(rec, L::effectsPanel::creatorId)),
                    .updatedOn = dateOf(rec, L::effectsPanel::updatedOn)};
            });
    }
}

// Reaches the items through their panel's list, which gives each item its panel id. Effects,
// fixtures and groups have to be imported by now.
void Importer::importPanelItems() {
    for (const auto& [panelKey, panel] : _panels.box->entries()) {
        const auto panelId = resolveKey(_panels, panelKey);
        if (!panelId) continue;
        for (const BoxKey& key : refsOf(panel, L::effectsPanel::panelItems)) {
            const BoxValue* rec = _panelItems.record(key);
            if (!rec || alreadyThere(_panelItems, *rec) || _panelItems.local.count(key)) continue;
            write<EffectsPanelItemTraits, EffectsPanelItemSnapshot>(
                _panelItems, key, *rec,
                [&] {
                    return QStringLiteral("id=") +
                           QString::number(intOf(*rec, L::effectsPanelItem::id));
                },
                _stats.panelItems,
                [&] {
                    // Text and flag are taken from the same call, so the stored JSON and the
                    // inhibitor column cannot differ.
                    const auto [ui, inhibit] = styleJson(rec->items[L::effectsPanelItem::style]);
                    return EffectsPanelItemSnapshot{
                        .effectsPanelLocalId = *panelId,
                        .effectLocalId =
                            required(resolve(_effects, intOf(*rec, L::effectsPanelItem::effectId)),
                                     "The item's effect"),
                        .fixtureLocalId =
                            resolve(_fixtures, optIntOf(*rec, L::effectsPanelItem::fixtureId)),
                        .fixtureGroupLocalId =
                            resolve(_groups, optIntOf(*rec, L::effectsPanelItem::fixtureGroupId)),
                        .name = textOf(*rec, L::effectsPanelItem::name),
                        .layoutIndex = int(intOf(*rec, L::effectsPanelItem::layoutIndex)),
                        .slider = boolOf(*rec, L::effectsPanelItem::slider),
                        .latch = boolOf(*rec, L::effectsPanelItem::latch),
                        .panelUIJson = ui,
                        .inhibitor = inhibit};
                });
        }
    }
}

// Panels need only their patch; the items follow in importQueueItems().
void Importer::importQueuePanels() {
    for (const auto& [key, rec] : _queuePanels.box->entries()) {
        if (alreadyThere(_queuePanels, rec)) continue;
        const QString name = textOf(rec, L::queuePlaybackPanel::name);
        write<QueuePlaybackPanelTraits, QueuePlaybackPanelSnapshot>(
            _queuePanels, key, rec, name, _stats.queuePanels, [&] {
                return QueuePlaybackPanelSnapshot{
                    .name = name,
                    .patchLocalId =
                        required(resolve(_patches, intOf(rec, L::queuePlaybackPanel::patchId)),
                                 "The panel's patch"),
                    .createdById = nonEmpty(textOf(rec, L::queuePlaybackPanel::creatorId)),
                    .updatedOn = dateOf(rec, L::queuePlaybackPanel::updatedOn)};
            });
    }
}

// Like importPanelItems(), but the effects are kept as JSON inside the item, so the fixture ids in
// that JSON have to be rewritten by hand.
void Importer::importQueueItems() {
    for (const auto& [panelKey, panel] : _queuePanels.box->entries()) {
        const auto panelId = resolveKey(_queuePanels, panelKey);
        if (!panelId) continue;
        for (const BoxKey& key : refsOf(panel, L::queuePlaybackPanel::panelItems)) {
            const BoxValue* rec = _queueItems.record(key);
            if (!rec || alreadyThere(_queueItems, *rec) || _queueItems.local.count(key)) continue;
            namespace Q = L::queuePlaybackPanelItem;
            write<QueuePlaybackPanelItemTraits, QueuePlaybackPanelItemSnapshot>(
                _queueItems, key, *rec,
                [&] { return QStringLiteral("id=") + QString::number(intOf(*rec, Q::id)); },
                _stats.queueItems,
                [&] {
                    // The effects name their fixtures by legacy id; the local rows carry local
                    // ids, so each is mapped (an unknown one is dropped rather than left to
                    // point at whatever local row happens to have that number).
                    QJsonArray effects;
                    // If the stored value is not a list, this loop has nothing to walk and the
                    // item is saved with "[]".
                    for (const QJsonValue& v : toJson(rec->items[Q::effects]).toArray()) {
                        QJsonObject e = v.toObject();
                        const QJsonValue fid = e.value(QStringLiteral("fixture_id"));
                        std::optional<qint64> legacyId;
                        // The id occurs as a number and as text, and both forms are accepted. With
                        // "fixture_id": "17" and a local row 4 for legacy fixture 17, the saved
                        // effect carries the number 4.
                        if (fid.isDouble()) legacyId = qint64(fid.toDouble());
                        if (fid.isString()) {
                            bool ok = false;
                            const qint64 n = fid.toString().toLongLong(&ok);
                            if (ok) legacyId = n;
                        }
                        // An effect without a readable fixture id is kept unchanged, as there is
                        // nothing to translate.
                        if (legacyId) {
                            const auto local = resolve(_fixtures, legacyId);
                            if (!local) continue;
                            e.insert(QStringLiteral("fixture_id"), double(*local));
                        }
                        effects.append(e);
                    }
                    const auto [ui, inhibit] = styleJson(rec->items[Q::style]);
                    const auto group = optIntOf(*rec, Q::fixtureGroupId);
                    // Group 0 is a choice of its own here: all fixtures. It has to be caught
                    // before resolve(), which takes 0 for "no reference". So 0 gives no group and
                    // the flag set, null gives no group and the flag clear, and 5 gives the row of
                    // group 5.
                    const bool all = group && *group == 0;
                    return QueuePlaybackPanelItemSnapshot{
                        .panelLocalId = *panelId,
                        .name = textOf(*rec, Q::name),
                        .type = textOf(*rec, Q::type),
                        .effectsJson = jsonText(effects),
                        .iconDataJson = ui,
                        .soloMode = boolOf(*rec, Q::soloMode),
                        .fadeInTime = int(intOf(*rec, Q::fadeInTime)),
                        .fadeOutTime = int(intOf(*rec, Q::fadeOutTime)),
                        .category = textOf(*rec, Q::category),
                        .fixtureGroupLocalId = all ? std::nullopt : resolve(_groups, group),
                        .targetsAllFixtures = all,
                        .orderIndex = int(intOf(*rec, Q::orderIndex)),
                        .inhibitor = inhibit};
                });
        }
    }
}

// Playback files name no other record, so this step depends on none of the others.
void Importer::importPlaybackFiles() {
    namespace P = L::playbackFile;
    for (const auto& [key, rec] : _files.box->entries()) {
        if (alreadyThere(_files, rec)) continue;
        const QString name = textOf(rec, P::name);
        write<PlaybackFileTraits, PlaybackFileSnapshot>(
            _files, key, rec, name, _stats.playbackFiles, [&] {
                return PlaybackFileSnapshot{.name = name,
                                            .frameCount = int(intOf(rec, P::frameCount)),
                                            .filename = textOf(rec, P::filename),
                                            .recordingLength = int(intOf(rec, P::recordingLength)),
                                            .firebaseId = optTextOf(rec, P::firebaseId),
                                            .notes = textOf(rec, P::notes),
                                            .createdById = nonEmpty(textOf(rec, P::creatorId)),
                                            .updatedOn = dateOf(rec, P::updatedOn)};
            });
    }
}

// Channel names have no ids and no references, so they go without an Entity: the names from the
// box replace the table as a whole.
void Importer::importChannelNames() {
    auto box = _store.box(L::boxNameOf(L::channelNameType));
    std::vector<QString> names;
    for (const auto& [key, rec] : box->entries())
        names.push_back(textOf(rec, L::channelName::name));
    // With nothing to import, the names already in the table must stay, so the return comes before
    // the delete.
    if (names.empty()) {
        logDebug(QStringLiteral("ChannelNames: 0 to import"));
        return;
    }
    // Delete and inserts belong together; if an insert fails, the old names come back. A name that
    // would clash with a unique one is passed over by insertOrIgnore.
    _s.transaction([&](SqlSession& s) {
        s.deleteAll<DriftChannelNamesTable>();
        for (const QString& n : names)
            s.insert(DriftChannelNamesCompanion{.name = n}, sql::InsertMode::insertOrIgnore);
    });
    logDebug(QStringLiteral("ChannelNames: %1 imported").arg(names.size()));
}

// Links panels to shows once both have rows, which is why it comes near the end of the steps.
void Importer::importPanelShows() {
    int total = 0;
    for (const auto& [panelKey, panel] : _panels.box->entries()) {
        const auto panelId = resolveKey(_panels, panelKey);
        if (!panelId) continue;
        std::vector<EffectsPanelShowSnapshot> links;
        int order = 0;
        for (const BoxKey& showKey : refsOf(panel, L::effectsPanel::shows)) {
            if (auto showId = resolveKey(_shows, showKey))
                links.push_back(
                    {.effectsPanelLocalId = *panelId, .showLocalId = *showId, .orderIndex = order});
            // Counts a show that was not found as well, so the others keep their place in the
            // list. With three shows of which the second is missing, the links get the positions 0
            // and 2.
            ++order;
        }
        // A panel with no show found keeps the links it may already have, as the delete below is
        // not reached.
        if (links.empty()) continue;
        try {
            // The old links of the panel are removed and the new ones written in one nested
            // transaction, so a failure leaves the panel with the links it had before.
            _s.transaction([&](SqlSession& s) {
                s.deleteWhere<DriftEffectsPanelShowsTable>(
                    sql::Where::eq(QStringLiteral("effects_panel_local_id"), qint64(*panelId)));
                for (const auto& l : links)
                    EntityOps<EffectsPanelShowTraits>::upsert(s, l, WriteSource::server,
                                                              std::nullopt, false);
            });
            // Added only after the transaction went through, so links that were rolled back are
            // not counted.
            total += int(links.size());
        } catch (...) {
            logWarn(QStringLiteral("Failed to import shows for panel ") +
                        textOf(panel, L::effectsPanel::name) + QStringLiteral(": "),
                    currentErrorText());
            // One failure per panel, however many links it had.
            ++_stats.failed;
        }
    }
    if (total > 0)
        logDebug(QStringLiteral("EffectsPanelShows: %1 junction rows imported").arg(total));
}

// Runs after all import steps, as it saves what their `local` maps hold in the end.
void Importer::persistIdMaps() {
    // Keyed by legacy id for the download; two records under one id: the first (key order)
    // is the one the download will meet. Written in chunks of rows per statement, values
    // bound, never pasted.
    struct Pair {
        // Points at the type text of an entity or at one in `offlineTypes`, so that thousands of
        // pairs do not each carry a string. Both outlive the pairs.
        const QString* type;
        qint64 legacyId;
        qint64 localId;
    };
    std::vector<Pair> pairs;
    // A deque, because adding at its end leaves the elements where they are. In a vector, growing
    // could move them and the pointers would lead nowhere.
    std::deque<QString> offlineTypes; // the pairs point into it
    for (const Entity* e :
         {&_brands, &_patches, &_profiles, &_fixtures, &_groups, &_shows, &_rows, &_frames,
          &_effects, &_presets, &_panels, &_panelItems, &_queuePanels, &_queueItems, &_files}) {
        // Only ids the server gave: a record made offline still carries its own temporary
        // id, which an unrelated server row may share, and the download must not take that
        // row for this one.
        std::set<qint64> seen;
        for (const auto& [key, localId] : e->local) {
            const auto serverId = e->serverIdOf(*e->record(key));
            // The map is sorted by box key, so the first record to claim a server id wins. A
            // fixture with server id 40 and row 4 gives the pair ("fixture", 40, 4).
            if (serverId && seen.insert(*serverId).second)
                pairs.push_back({&e->typeKey, *serverId, localId});
        }
        // The records made offline under their legacy key, in a type of their own that the
        // download never reads: a later run finds its rows by them.
        offlineTypes.push_back(offlineKeyType(*e));
        std::set<qint64> seenOffline;
        for (const auto& [key, localId] : e->local) {
            const BoxValue& rec = *e->record(key);
            const qint64 legacyId = intOf(rec, e->idField);
            // The same idea for records made offline: a fixture with temporary id 7 and row 5
            // gives ("legacy-key:fixture", 7, 5). Since the type differs, a server fixture 7 can
            // have its own entry beside it.
            if (!e->serverIdOf(rec) && legacyId != 0 && seenOffline.insert(legacyId).second)
                pairs.push_back({&offlineTypes.back(), legacyId, localId});
        }
    }
    // Limits the size of one statement: 300 rows with three values each make 900 bound values.
    // With 700 pairs there are three statements, of 300, 300 and 100 rows.
    constexpr std::size_t kChunk = 300;
    for (std::size_t at = 0; at < pairs.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, pairs.size() - at);
        QString sql = QStringLiteral(
            "INSERT INTO drift_hive_id_map (entity_type, hive_id, drift_local_id) VALUES ");
        sql::SqlArgs args;
        args.reserve(n * 3);
        for (std::size_t k = 0; k < n; ++k) {
            const Pair& p = pairs[at + k];
            // The groups of question marks and the values have to grow in step: three marks here,
            // three values below, in the order of the column list.
            sql += k ? QStringLiteral(",(?,?,?)") : QStringLiteral("(?,?,?)");
            args.emplace_back(*p.type);
            args.emplace_back(p.legacyId);
            args.emplace_back(p.localId);
        }
        // A pair left by an earlier run is replaced, so the map points at the row this run uses.
        sql += QStringLiteral(" ON CONFLICT(entity_type, hive_id) DO UPDATE SET drift_local_id = "
                              "excluded.drift_local_id");
        _s.execute(sql, args, {sql::TableUpdate{QStringLiteral("drift_hive_id_map")}});
    }
    logDebug(QStringLiteral("Persisted %1 Hive ID → Drift localId mappings to DriftHiveIdMap")
                 .arg(pairs.size()));
}

// --- replay rows ---

struct ReplayKind {
    const char* legacyName;
    const char* type;
    int rank;
};
const ReplayKind kReplayKinds[] = {
    {"preset", "effect_preset", 0},
    {"playback-file", "playback_file", 1},
    {"patch", "patch", 2},
    {"fixture", "fixture", 3},
    {"fixture-profile", "fixture_profile", 4},
    {"fixture-group", "fixture_group", 5},
    {"show", "show", 6},
    {"timeline-row", "timeline_row", 7},
    {"timeline-frame", "timeline_frame", 8},
    {"show-queue-panel", "effects_panel", 9},
    {"show-queue-panel-item", "effects_panel_item", 10},
    {"queue-playback-panel", "queue_playback_panel", 11},
    {"queue-playback-panel-item", "queue_playback_panel_item", 12},
    {"brand", "brand", 99},
};

// A null result means the name is unknown; such an edit is sorted last and then skipped.
const ReplayKind* replayKind(const QString& name) {
    for (const ReplayKind& k : kReplayKinds)
        if (name == QLatin1String(k.legacyName)) return &k;
    return nullptr;
}

// `serverId` is set only when the row is found, so it has to be read together with the result.
template <class Tr>
std::optional<QString> jsonOfRow(SqlSession& s, std::int64_t id,
                                 std::optional<std::int64_t>& serverId) {
    auto row = EntityOps<Tr>::byId(s, id);
    if (!row) return std::nullopt;
    serverId = row->serverId;
    return row->toJsonText();
}

// Picks the table by type name. It knows "effect" as well, which no edit names directly but
// cascade() queues. For a type not listed here there is no payload, and addRow() then queues
// nothing.
std::optional<QString> Importer::snapshotJson(const QString& type, std::int64_t id,
                                              std::optional<std::int64_t>& serverId) {
    const QByteArray t = type.toLatin1();
    if (t == "brand") return jsonOfRow<BrandTraits>(_s, id, serverId);
    if (t == "patch") return jsonOfRow<PatchTraits>(_s, id, serverId);
    if (t == "fixture") return jsonOfRow<FixtureTraits>(_s, id, serverId);
    if (t == "fixture_profile") return jsonOfRow<FixtureProfileTraits>(_s, id, serverId);
    if (t == "fixture_group") return jsonOfRow<FixtureGroupTraits>(_s, id, serverId);
    if (t == "effect_preset") return jsonOfRow<EffectPresetTraits>(_s, id, serverId);
    if (t == "show") return jsonOfRow<ShowTraits>(_s, id, serverId);
    if (t == "timeline_row") return jsonOfRow<TimelineRowTraits>(_s, id, serverId);
    if (t == "timeline_frame") return jsonOfRow<TimelineFrameTraits>(_s, id, serverId);
    if (t == "effects_panel") return jsonOfRow<EffectsPanelTraits>(_s, id, serverId);
    if (t == "effects_panel_item") return jsonOfRow<EffectsPanelItemTraits>(_s, id, serverId);
    if (t == "queue_playback_panel") return jsonOfRow<QueuePlaybackPanelTraits>(_s, id, serverId);
    if (t == "queue_playback_panel_item")
        return jsonOfRow<QueuePlaybackPanelItemTraits>(_s, id, serverId);
    if (t == "effect") return jsonOfRow<EffectTraits>(_s, id, serverId);
    if (t == "playback_file") return jsonOfRow<PlaybackFileTraits>(_s, id, serverId);
    return std::nullopt;
}

// Queues the present state of one stored row. The payload comes from the database and not from the
// old edit, so links in it are local ids of rows that exist.
bool Importer::addRow(const QString& type, std::int64_t localId, std::set<QString>& done) {
    const QString mark = type + QLatin1Char(':') + QString::number(localId);
    // The mark, "show:12" for show row 12, goes in first. A row that several edits or parents lead
    // to is queued by the first of them, and one entry is enough because it holds the row's final
    // state.
    if (!done.insert(mark).second) return false;
    std::optional<std::int64_t> serverId;
    auto payload = snapshotJson(type, localId, serverId);
    if (!payload) return false;
    // A row the server never saw is created there, not updated.
    MutationEntity m(localId, type, serverId ? op::update : op::create, getSyncPriority(type));
    m.entityServerId = serverId;
    m.payloadJson = std::move(payload);
    m.userId = outboxUserId();
    DriftMutationRepo::addIn(_s, m);
    return true;
}

// Queues the parts that belong to a stored parent and returns how many entries were added.
// `addRow` gives 0 or 1 to the sum. Types without a branch here have no parts to follow.
int Importer::cascade(const QString& type, std::int64_t localId, std::set<QString>& done) {
    int added = 0;
    const QByteArray t = type.toLatin1();
    const auto ordered = [](const QString& col) { return std::vector{sql::OrderBy{col}}; };
    if (t == "show") {
        for (const auto& row : EntityOps<TimelineRowTraits>::select(
                 _s, sql::Where::eq(QStringLiteral("show_local_id"), qint64(localId)),
                 ordered(QStringLiteral("layout_index")))) {
            added += addRow(QStringLiteral("timeline_row"), row.localId, done);
            // Each row is followed by its frames, and each frame by its effect, in layout order. A
            // show with 2 rows of 3 frames, all using one effect, adds 2 + 6 + 1 = 9 entries: the
            // effect is queued once thanks to `done`.
            for (const auto& frame : EntityOps<TimelineFrameTraits>::select(
                     _s,
                     sql::Where::eq(QStringLiteral("timeline_row_local_id"), qint64(row.localId)),
                     ordered(QStringLiteral("layout_index")))) {
                added += addRow(QStringLiteral("timeline_frame"), frame.localId, done);
                if (frame.effectLocalId > 0)
                    added += addRow(QStringLiteral("effect"), frame.effectLocalId, done);
            }
        }
    } else if (t == "effect_preset") {
        if (auto p = EntityOps<EffectPresetTraits>::byId(_s, localId); p && p->effectLocalId >= 1)
            added += addRow(QStringLiteral("effect"), p->effectLocalId, done);
    } else if (t == "effects_panel") {
        for (const auto& item : EntityOps<EffectsPanelItemTraits>::select(
                 _s, sql::Where::eq(QStringLiteral("effects_panel_local_id"), qint64(localId)),
                 ordered(QStringLiteral("layout_index"))))
            added += addRow(QStringLiteral("effects_panel_item"), item.localId, done);
    } else if (t == "queue_playback_panel") {
        for (const auto& item : EntityOps<QueuePlaybackPanelItemTraits>::select(
                 _s, sql::Where::eq(QStringLiteral("panel_local_id"), qint64(localId)),
                 ordered(QStringLiteral("order_index"))))
            added += addRow(QStringLiteral("queue_playback_panel_item"), item.localId, done);
    }
    return added;
}

// Turns the edits that waited offline into queue entries. Each edit tells only which record was
// touched; what is sent is read from the rows the import has written, so this has to run after all
// steps.
void Importer::createReplayRows() {
    auto box = _store.box(L::boxNameOf(L::mutationType));
    struct Edit {
        QString name;
        // Points into the box's record, which `box` keeps alive for the length of this method.
        const BoxValue* data;
        int rank;
    };
    std::vector<Edit> edits;
    for (const auto& [key, rec] : box->entries()) {
        const QString name = textOf(rec, L::mutation::operationName);
        const ReplayKind* k = replayKind(name);
        // An unknown name gets the same rank as brands, 99, and so goes to the end, where the loop
        // below skips it.
        edits.push_back({name, &rec.items[L::mutation::data], k ? k->rank : 99});
    }
    // A stable sort keeps edits of equal rank in box order. Edits of a brand, a show and a patch
    // come out as patch (2), show (6), brand (99).
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.rank < b.rank; });

    // The entity of a legacy edit, and for an edit of a part (a row, a frame, a panel item, a
    // profile) the entity whose save path carries it.
    const std::map<QString, Entity*> entityOf = {
        {QStringLiteral("effect_preset"), &_presets},
        {QStringLiteral("playback_file"), &_files},
        {QStringLiteral("patch"), &_patches},
        {QStringLiteral("fixture"), &_fixtures},
        {QStringLiteral("fixture_profile"), &_profiles},
        {QStringLiteral("fixture_group"), &_groups},
        {QStringLiteral("show"), &_shows},
        {QStringLiteral("timeline_row"), &_rows},
        {QStringLiteral("timeline_frame"), &_frames},
        {QStringLiteral("effects_panel"), &_panels},
        {QStringLiteral("effects_panel_item"), &_panelItems},
        {QStringLiteral("queue_playback_panel"), &_queuePanels},
        {QStringLiteral("queue_playback_panel_item"), &_queueItems},
        {QStringLiteral("brand"), &_brands},
    };
    // Parts do not know their parent, so the parents' lists are searched for the part's key. The
    // first match in key order is taken, in line with importRows() and its siblings, where the
    // first parent gets the part.
    const auto parentOf = [&](Entity& parent, int listField,
                              const BoxKey& child) -> std::optional<BoxKey> {
        for (const auto& [key, rec] : parent.box->entries()) {
            const auto& refs = refsOf(rec, listField);
            if (std::find(refs.begin(), refs.end(), child) != refs.end()) return key;
        }
        return std::nullopt;
    };

    int created = 0, skipped = 0;
    std::set<QString> done;
    for (const Edit& edit : edits) {
        const BoxValue* idValue = edit.data->mapValue(QStringLiteral("id"));
        const BoxValue* delValue = edit.data->mapValue(QStringLiteral("delete"));
        // A missing field is fine and is handled below; only a field of the wrong kind ends the
        // run.
        if ((idValue && idValue->kind != BoxValue::Kind::integer) ||
            (delValue && delValue->kind != BoxValue::Kind::boolean)) {
            // An edit that cannot be read cannot be told apart from a damaged one: the whole
            // run ends (its transaction writes nothing, the flag stays unset), so the edit is
            // neither dropped nor guessed at and the next start tries again.
            throw std::runtime_error(
                "a pending edit holds data of the wrong kind (operationName: " +
                edit.name.toStdString() + ")");
        }
        const qint64 legacyId = idValue ? idValue->i : 0;
        const bool isDelete = delValue && delValue->b;
        // An edit without an id, or with one below 1, names no record that could be looked up, so
        // it is counted as skipped.
        if (legacyId < 1) {
            ++skipped;
            continue;
        }
        const ReplayKind* kind = replayKind(edit.name);
        if (!kind) {
            logDebug(QStringLiteral("Replay mutation skipped — unknown operationName: ") +
                     edit.name);
            ++skipped;
            continue;
        }
        QString type = QString::fromLatin1(kind->type);
        Entity* e = entityOf.at(type);
        // The number may be a server id or a temporary local one; the index covers both.
        std::optional<BoxKey> key = e->keyOfId(legacyId);
        // A deletion stays with the part itself. Sending the parent instead would not say which
        // part is to go.
        if (!isDelete && key) {
            // A part edited on its own was saved through its parent's path.
            std::optional<BoxKey> parent;
            Entity* pe = nullptr;
            if (type == QLatin1String("timeline_row")) {
                pe = &_shows;
                parent = parentOf(_shows, L::show::timelineRows, *key);
            } else if (type == QLatin1String("timeline_frame")) {
                // A frame is two levels down, so the search goes from frame to row and from row to
                // show.
                if (auto row = parentOf(_rows, L::timelineRow::frames, *key)) {
                    pe = &_shows;
                    parent = parentOf(_shows, L::show::timelineRows, *row);
                }
            } else if (type == QLatin1String("effects_panel_item")) {
                pe = &_panels;
                parent = parentOf(_panels, L::effectsPanel::panelItems, *key);
            } else if (type == QLatin1String("queue_playback_panel_item")) {
                pe = &_queuePanels;
                parent = parentOf(_queuePanels, L::queuePlaybackPanel::panelItems, *key);
            } else if (type == QLatin1String("fixture_profile")) {
                pe = &_fixtures;
                parent = parentOf(_fixtures, L::fixture::profiles, *key);
            }
            // Entity, key and type have to change together, as the code below uses all three. When
            // no parent lists the part, they stay as they are and the part is queued on its own.
            if (pe && parent) {
                e = pe;
                key = parent;
                type = e->typeKey;
            }
        }
        std::optional<std::int64_t> localId;
        std::optional<std::int64_t> serverId;
        if (key) {
            // Quiet, because the warning further down names the edit as well and says more.
            localId = resolveKey(*e, *key, false);
            serverId = e->serverIdOf(*e->record(*key));
        } else if (isDelete) {
            // The record left the box with its deletion; its id is the server's.
            localId = e->lookup(_s, legacyId);
            serverId = legacyId;
        }
        if (!localId) {
            logWarn(QStringLiteral("Replay mutation skipped — hiveId=%1 not in idMaps "
                                   "(operationName: %2)")
                        .arg(legacyId)
                        .arg(edit.name));
            ++skipped;
            continue;
        }
        if (isDelete) {
            // A record the server never got needs no deletion there, so nothing is sent.
            if (!serverId) {
                ++skipped;
                continue;
            }
            // A removal carries no payload; the server id is all that is needed to name the
            // record.
            MutationEntity m(*localId, type, op::remove, getSyncPriority(type));
            m.entityServerId = serverId;
            m.userId = outboxUserId();
            DriftMutationRepo::addIn(_s, m);
            ++created;
            continue;
        }
        if (!addRow(type, *localId, done)) {
            if (!done.count(type + QLatin1Char(':') + QString::number(*localId))) ++skipped;
            continue;
        }
        ++created;
        // The parts are counted too, so the reported number is one of queue entries and not of
        // edits: one edit of the show with 9 parts above makes 10.
        created += cascade(type, *localId, done);
    }
    _report.replayRowsCreated = created;
    _report.replayRecordsSkipped = skipped;
    logInfo(QStringLiteral("Replay mutations: %1 created, %2 skipped").arg(created).arg(skipped));
}

// Does the whole run and returns one of three outcomes: done before, nothing pending, or imported.
// An error that gets out of here is meant to undo everything through the caller's transaction.
LegacyMigrationReport Importer::run() {
    // Looked at before any box is opened, so a start after a finished migration costs one query.
    if (DriftMetadataRepo::getIn(_s, QString::fromLatin1(DriftMetadataRepo::kHiveMigrated))) {
        _report.outcome = QStringLiteral("already_migrated");
        return _report;
    }
    report(QStringLiteral("Checking data..."), 0);
    QStringList names;
    for (int t = 0; t < L::recordTypeCount; ++t)
        names << L::boxNameOf(t);
    // Opens all boxes at once, since the code below and the steps fetch them from the store by
    // name and expect them to be open.
    _store.openBoxesForReading(names);
    // Damaged parts of the boxes are reported but do not stop the run; the readable records are
    // still imported.
    for (int t = 0; t < L::recordTypeCount; ++t)
        for (const auto& d : _store.box(L::boxNameOf(t))->damaged())
            _report.damaged.push_back(
                QStringLiteral("%1: %2 at %3").arg(L::boxNameOf(t), d.reason).arg(d.offset));
    // Comes before the entity() calls, whose indexes reflect the boxes as they are at that moment.
    for (const QString& d : L::setAsideForeignRecords(_store))
        _report.damaged.push_back(d);
    for (const QString& d : _report.damaged)
        logWarn(QStringLiteral("Damaged legacy frame passed over — ") + d);

    using namespace L;
    // The index -1 says that brands have no local id field, so serverIdOf() accepts any positive
    // brand id.
    entity<BrandTraits>(_brands, "brand", "Brand", brandType, brand::id, -1);
    entity<PatchTraits>(_patches, "patch", "Patch", patchType, patch::id, patch::localId);
    entity<FixtureProfileTraits>(_profiles, "fixture_profile", "Profile", profileType, profile::id,
                                 profile::localId);
    entity<FixtureTraits>(_fixtures, "fixture", "Fixture", fixtureType, fixture::id,
                          fixture::localId);
    entity<FixtureGroupTraits>(_groups, "fixture_group", "FixtureGroup", fixtureGroupType,
                               fixtureGroup::id, fixtureGroup::localId);
    entity<ShowTraits>(_shows, "show", "Show", showType, show::id, show::localId);
    entity<TimelineRowTraits>(_rows, "timeline_row", "TimelineRow", timelineRowType,
                              timelineRow::id, timelineRow::localId);
    entity<TimelineFrameTraits>(_frames, "timeline_frame", "TimelineFrame", timelineFrameType,
                                timelineFrame::id, timelineFrame::localId);
    entity<EffectTraits>(_effects, "effect", "Effect", effectType, effect::id, effect::localId);
    entity<EffectPresetTraits>(_presets, "effect_preset", "EffectPreset", effectPresetType,
                               effectPreset::id, effectPreset::localId);
    entity<EffectsPanelTraits>(_panels, "effects_panel", "EffectsPanel", effectsPanelType,
                               effectsPanel::id, effectsPanel::localId);
    entity<EffectsPanelItemTraits>(_panelItems, "effects_panel_item", "EffectsPanelItem",
                                   effectsPanelItemType, effectsPanelItem::id,
                                   effectsPanelItem::localId);
    entity<QueuePlaybackPanelTraits>(_queuePanels, "queue_playback_panel", "QueuePlaybackPanel",
                                     queuePlaybackPanelType, queuePlaybackPanel::id,
                                     queuePlaybackPanel::localId);
    entity<QueuePlaybackPanelItemTraits>(
        _queueItems, "queue_playback_panel_item", "QueuePlaybackPanelItem",
        queuePlaybackPanelItemType, queuePlaybackPanelItem::id, queuePlaybackPanelItem::localId);
    entity<PlaybackFileTraits>(_files, "playback_file", "PlaybackFile", playbackFileType,
                               playbackFile::id, playbackFile::localId);

    // Box sizes, not import results. They are taken before the check for pending edits, so the
    // report has them even when nothing is imported. Panel items and queue items are not listed.
    _report.inventory = {
        {QStringLiteral("brands"), _brands.box->length()},
        {QStringLiteral("patches"), _patches.box->length()},
        {QStringLiteral("profiles"), _profiles.box->length()},
        {QStringLiteral("fixtures"), _fixtures.box->length()},
        {QStringLiteral("fixture_groups"), _groups.box->length()},
        {QStringLiteral("shows"), _shows.box->length()},
        {QStringLiteral("timeline_rows"), _rows.box->length()},
        {QStringLiteral("timeline_frames"), _frames.box->length()},
        {QStringLiteral("effects"), _effects.box->length()},
        {QStringLiteral("effect_presets"), _presets.box->length()},
        {QStringLiteral("effects_panels"), _panels.box->length()},
        {QStringLiteral("queue_playback_panels"), _queuePanels.box->length()},
        {QStringLiteral("playback_files"), _files.box->length()},
    };
    _report.mutationCount = _store.box(boxNameOf(mutationType))->length();
    // Writes through the session of the run, so the flag is saved or lost together with the
    // imported rows.
    const auto flag = [this] {
        DriftMetadataRepo::setIn(_s, QString::fromLatin1(DriftMetadataRepo::kHiveMigrated),
                                 QStringLiteral("true"));
    };
    // Without pending edits the old boxes hold nothing that has to be sent, so no rows are copied.
    // The flag is still set, and the next start ends at the first check.
    if (_report.mutationCount < 1) {
        logInfo(QStringLiteral("No pending offline mutations — skipping Hive import. Cloud "
                               "download (AppStartupProvider) will populate Drift."));
        _report.outcome = QStringLiteral("skipped_no_mutations");
        flag();
        return _report;
    }
    logInfo(QStringLiteral("Offline — performing full Hive import"));
    // The order is part of the logic: patches before whatever requires one, fixtures before
    // groups, rows and effects before frames, panels before their items, and shows and panels
    // before the links between them. Moving a step ahead of one it reads from makes references
    // fail to resolve.
    const std::pair<const char*, void (Importer::*)()> steps[] = {
        {"Importing Brands...", &Importer::importBrands},
        {"Importing Patches...", &Importer::importPatches},
        {"Importing Profiles...", &Importer::importProfiles},
        {"Importing Fixtures...", &Importer::importFixtures},
        {"Linking Profiles...", &Importer::backfillProfiles},
        {"Importing Fixture Groups...", &Importer::importGroups},
        {"Importing Shows...", &Importer::importShows},
        {"Importing Timeline Rows...", &Importer::importRows},
        {"Importing Effects...", &Importer::importEffects},
        {"Importing Timeline Frames...", &Importer::importFrames},
        {"Importing Effect Presets...", &Importer::importPresets},
        {"Importing Effects Panels...", &Importer::importEffectsPanels},
        {"Importing Panel Items...", &Importer::importPanelItems},
        {"Importing Playback Panels...", &Importer::importQueuePanels},
        {"Importing Playback Items...", &Importer::importQueueItems},
        {"Importing Playback Files...", &Importer::importPlaybackFiles},
        {"Importing Channel Names...", &Importer::importChannelNames},
        {"Importing Panel\u2013Show Links...", &Importer::importPanelShows},
    };
    // Step 0 was the check of the data, so the eighteen steps report 1 to 18, each before its work
    // starts.
    int step = 1;
    for (const auto& [text, fn] : steps) {
        report(QString::fromUtf8(text), step++);
        (this->*fn)();
    }
    // Has to wait for the last step, and comes before the queue is built so that the pairs are in
    // the same transaction as the rows they name.
    persistIdMaps();
    logInfo(QStringLiteral("Migration complete: %1 items imported, %2 failed")
                .arg(_stats.total())
                .arg(_stats.failed));
    logInfo(_stats.summary());
    // Copied here because the counters change no more after the steps; createReplayRows() writes
    // its own numbers straight to the report.
    _report.stats = _stats;
    report(QStringLiteral("Creating sync queue..."), kMigrationSteps);
    createReplayRows();
    _report.outcome = QStringLiteral("imported_offline");
    // Set last: if building the queue throws, the flag has not been written and the next start
    // begins again.
    flag();
    return _report;
}

} // namespace

// Tells how many edits wait in the old files without changing them. The record codec is registered
// first, since the records cannot be decoded before that.
int countLegacyMutations(const QString& folder) {
    legacy::registerRecordCodec();
    CacheBoxStore store(folder);
    const QString name = legacy::boxNameOf(legacy::mutationType);
    // A folder without this box has no pending edits, so the answer is 0 and nothing is opened.
    if (!store.hasBox(name)) return 0;
    auto box = store.openBox(name, CacheBoxStore::Mode::readOnly);
    const int n = box->length();
    store.closeAll();
    return n;
}

// Gives the brand list from the database if it has any, and otherwise from the old box, so names
// are available before a migration has run. The work happens in the function passed to the
// database, which owns its copy of the folder name.
QFuture<std::vector<LegacyBrand>> getBrands(const AppDatabase& db, QString folder) {
    legacy::registerRecordCodec();
    return db.run([folder = std::move(folder)](SqlSession& s) {
        std::vector<LegacyBrand> out;
        for (const auto& b : EntityOps<BrandTraits>::select(s))
            out.push_back({b.name, b.localId});
        // The two sources are never mixed: one row in the table is enough to leave the box unread.
        if (!out.empty()) return out;
        CacheBoxStore store(folder);
        const QString name = legacy::boxNameOf(legacy::brandType);
        if (!store.hasBox(name)) return out;
        auto box = store.openBox(name, CacheBoxStore::Mode::readOnly);
        // The number given here is the record's legacy id, whereas brands from the table come with
        // their local id.
        for (const auto& [key, rec] : box->entries())
            out.push_back({textOf(rec, legacy::brand::name), intOf(rec, legacy::brand::id)});
        store.closeAll();
        return out;
    });
}

// Runs the importer inside one database transaction, so the rows, id pairs, queue entries and flag
// take effect together or not at all.
QFuture<LegacyMigrationReport> runLegacyMigration(const AppDatabase& db, QString folder,
                                                  MigrationProgressFn progress) {
    legacy::registerRecordCodec();
    return db.transaction(
        [folder = std::move(folder), progress = std::move(progress)](SqlSession& s) {
            // Lives inside the transaction's function, because the importer holds a reference to
            // it and the records it reads belong to its boxes.
            CacheBoxStore store(folder);
            // The importer is a temporary that ends with this statement; the report is returned by
            // value and does not depend on it.
            LegacyMigrationReport r = Importer(s, store, progress).run();
            // The records read are no longer needed once the rows are written; freeing them
            // would hold the commit back.
            store.closeAllFreeingLater();
            return r;
        });
}

} // namespace kl
