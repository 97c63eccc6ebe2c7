/*
 * Builds the local SQLite database's schema, brings older files up to date and answers custom SQL
 * requests on a worker thread. The constructor only assembles options for a connection; when that
 * connection first opens, it makes the folder, then runs the opener, which checks the file's
 * version and creates or upgrades the schema before a request is served. Table descriptions feed
 * both creation and upgrade, so the two paths share one definition of each column. Requests are
 * lambdas that copy their arguments and run later on the worker, with errors carried by the
 * future. A second, read-only connection is made on demand and released when the main one closes.
 */
#include "Controllers/Database/sql/app_database.h"

#include "Controllers/Helpers/logs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace kl {

using sql::SqlArgs;
using sql::SqlResult;
using sql::TableInfo;
using sql::TableUpdates;
using sql::UpdateKind;

namespace {

const QString kLogName = QStringLiteral("AppDatabase");

// The statement is what SQLite runs; name and table repeat parts of it for lookups and error
// texts, and nothing compares them, so the three must be edited together. These entries reach a
// file only through createSchema(), at version 0: an index added here needs its own step in
// upgrade() to appear in existing files.
struct IndexDef {
    const char* accessor;
    const char* name;
    const char* table;
    const char* statement;
};

// In creation order, after the tables.
const IndexDef kIndexes[] = {
    {"idxBrandsServerId", "idx_brands_server_id", "drift_brands",
     "CREATE INDEX idx_brands_server_id ON drift_brands (server_id)"},
    {"idxMutationsPending", "idx_mutations_pending", "drift_mutations",
     "CREATE INDEX idx_mutations_pending ON drift_mutations (synced, superseded, sync_priority, "
     "created_at)"},
    {"idxMutationsSupersede", "idx_mutations_supersede", "drift_mutations",
     "CREATE INDEX idx_mutations_supersede ON drift_mutations (entity_type, operation, "
     "entity_local_id, synced, superseded)"},
    {"idxProfilesFixture", "idx_profiles_fixture", "drift_fixture_profiles",
     "CREATE INDEX idx_profiles_fixture ON drift_fixture_profiles (fixture_id)"},
    {"idxProfilesServerId", "idx_profiles_server_id", "drift_fixture_profiles",
     "CREATE INDEX idx_profiles_server_id ON drift_fixture_profiles (server_id)"},
    {"idxFixturesPatch", "idx_fixtures_patch", "drift_fixtures",
     "CREATE INDEX idx_fixtures_patch ON drift_fixtures (patch_id)"},
    {"idxFixturesBrand", "idx_fixtures_brand", "drift_fixtures",
     "CREATE INDEX idx_fixtures_brand ON drift_fixtures (brand_id)"},
    {"idxFixturesParent", "idx_fixtures_parent", "drift_fixtures",
     "CREATE INDEX idx_fixtures_parent ON drift_fixtures (parent_fixture_id)"},
    {"idxPatchesServerId", "idx_patches_server_id", "drift_patches",
     "CREATE INDEX idx_patches_server_id ON drift_patches (server_id)"},
    {"idxFixtureGroupsPatch", "idx_fixture_groups_patch", "drift_fixture_groups",
     "CREATE INDEX idx_fixture_groups_patch ON drift_fixture_groups (patch_local_id)"},
    {"idxFixtureGroupsServerId", "idx_fixture_groups_server_id", "drift_fixture_groups",
     "CREATE INDEX idx_fixture_groups_server_id ON drift_fixture_groups (server_id)"},
    {"idxGroupFixturesFixture", "idx_group_fixtures_fixture", "drift_fixture_group_fixtures",
     "CREATE INDEX idx_group_fixtures_fixture ON drift_fixture_group_fixtures (fixture_local_id)"},
    {"idxShowsPatch", "idx_shows_patch", "drift_shows",
     "CREATE INDEX idx_shows_patch ON drift_shows (patch_local_id)"},
    {"idxShowsServerId", "idx_shows_server_id", "drift_shows",
     "CREATE INDEX idx_shows_server_id ON drift_shows (server_id)"},
    {"idxTimelineRowsShow", "idx_timeline_rows_show", "drift_timeline_rows",
     "CREATE INDEX idx_timeline_rows_show ON drift_timeline_rows (show_local_id)"},
    {"idxTimelineRowsFixtureGroup", "idx_timeline_rows_fixture_group", "drift_timeline_rows",
     "CREATE INDEX idx_timeline_rows_fixture_group ON drift_timeline_rows "
     "(fixture_group_local_id)"},
    {"idxTimelineRowsFixture", "idx_timeline_rows_fixture", "drift_timeline_rows",
     "CREATE INDEX idx_timeline_rows_fixture ON drift_timeline_rows (fixture_local_id)"},
    {"idxTimelineRowsServerId", "idx_timeline_rows_server_id", "drift_timeline_rows",
     "CREATE INDEX idx_timeline_rows_server_id ON drift_timeline_rows (server_id)"},
    {"idxTimelineFramesRow", "idx_timeline_frames_row", "drift_timeline_frames",
     "CREATE INDEX idx_timeline_frames_row ON drift_timeline_frames (timeline_row_local_id)"},
    {"idxTimelineFramesEffect", "idx_timeline_frames_effect", "drift_timeline_frames",
     "CREATE INDEX idx_timeline_frames_effect ON drift_timeline_frames (effect_local_id)"},
    {"idxTimelineFramesServerId", "idx_timeline_frames_server_id", "drift_timeline_frames",
     "CREATE INDEX idx_timeline_frames_server_id ON drift_timeline_frames (server_id)"},
    {"idxEffectsSequence", "idx_effects_sequence", "drift_effects",
     "CREATE INDEX idx_effects_sequence ON drift_effects (sequence_local_id)"},
    {"idxEffectsFadeFrom", "idx_effects_fade_from", "drift_effects",
     "CREATE INDEX idx_effects_fade_from ON drift_effects (fade_from_local_id)"},
    {"idxEffectsFadeTo", "idx_effects_fade_to", "drift_effects",
     "CREATE INDEX idx_effects_fade_to ON drift_effects (fade_to_local_id)"},
    {"idxEffectsServerId", "idx_effects_server_id", "drift_effects",
     "CREATE INDEX idx_effects_server_id ON drift_effects (server_id)"},
    {"idxEffectPresetsEffect", "idx_effect_presets_effect", "drift_effect_presets",
     "CREATE INDEX idx_effect_presets_effect ON drift_effect_presets (effect_local_id)"},
    {"idxEffectPresetsCategory", "idx_effect_presets_category", "drift_effect_presets",
     "CREATE INDEX idx_effect_presets_category ON drift_effect_presets (category)"},
    {"idxQueuePlaybackPanelsPatch", "idx_queue_playback_panels_patch",
     "drift_queue_playback_panels",
     "CREATE INDEX idx_queue_playback_panels_patch ON drift_queue_playback_panels "
     "(patch_local_id)"},
    {"idxQueuePlaybackPanelItemsPanel", "idx_queue_playback_panel_items_panel",
     "drift_queue_playback_panel_items",
     "CREATE INDEX idx_queue_playback_panel_items_panel ON drift_queue_playback_panel_items "
     "(panel_local_id)"},
    {"idxEffectsPanelsPatch", "idx_effects_panels_patch", "drift_effects_panels",
     "CREATE INDEX idx_effects_panels_patch ON drift_effects_panels (patch_local_id)"},
    {"idxEffectsPanelItemsPanel", "idx_effects_panel_items_panel", "drift_effects_panel_items",
     "CREATE INDEX idx_effects_panel_items_panel ON drift_effects_panel_items "
     "(effects_panel_local_id)"},
    {"idxEffectsPanelItemsEffect", "idx_effects_panel_items_effect", "drift_effects_panel_items",
     "CREATE INDEX idx_effects_panel_items_effect ON drift_effects_panel_items (effect_local_id)"},
    {"idxEffectsPanelItemsFixture", "idx_effects_panel_items_fixture", "drift_effects_panel_items",
     "CREATE INDEX idx_effects_panel_items_fixture ON drift_effects_panel_items "
     "(fixture_local_id)"},
    {"idxEffectsPanelItemsFixtureGroup", "idx_effects_panel_items_fixture_group",
     "drift_effects_panel_items",
     "CREATE INDEX idx_effects_panel_items_fixture_group ON drift_effects_panel_items "
     "(fixture_group_local_id)"},
    {"idxEffectsPanelShowsShow", "idx_effects_panel_shows_show", "drift_effects_panel_shows",
     "CREATE INDEX idx_effects_panel_shows_show ON drift_effects_panel_shows (show_local_id)"},
};

// Derives a table's accessor from its declared name, as in DriftShows to driftShows, so that
// tables and indexes follow one naming style in the schema list.
QString lowerFirst(const QString& s) {
    return s.isEmpty() ? s : s.left(1).toLower() + s.mid(1);
}

bool hasColumn(SqlSession& s, const QString& table, const QString& column) {
    const SqlResult r = s.select(QStringLiteral("PRAGMA table_info('%1')").arg(table));
    const int nameCol = r.columnIndex(QStringLiteral("name"));
    for (const auto& row : r.rows)
        if (const auto* n = std::get_if<QString>(&row[std::size_t(nameCol)]); n && *n == column)
            return true;
    return false;
}

// Adds the column as the table's description defines it, unless it is already there (an
// earlier, interrupted upgrade may have added it).
void addColumnIfMissing(SqlSession& s, const QString& table, const QString& column) {
    if (hasColumn(s, table, column)) return;
    // The definition comes from the current table description, not from the version that
    // introduced the column. Editing a column's description therefore also changes what an old
    // file receives when it is upgraded.
    const TableInfo* t = AppDatabase::tableNamed(table);
    const sql::ColumnInfo* c = t ? t->column(column) : nullptr;
    // Reached when an upgrade step names a table or column that the descriptions no longer hold.
    // The error leaves upgrade() and rolls back the whole upgrade, so a column that an old step
    // adds must stay described.
    if (!c)
        throw SqlError(SqlError::Kind::usage,
                       QStringLiteral("Unknown column %1.%2").arg(table, column));
    // SQLite limits what ADD COLUMN accepts: no PRIMARY KEY or UNIQUE, and NOT NULL only with a
    // default that is not null. With foreign keys on, as they are during an upgrade, a REFERENCES
    // column must default to NULL. A description that works in CREATE TABLE can therefore still
    // fail here.
    s.execute(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2;").arg(table, c->definition()));
}

// The inhibit flag moves out of each item's JSON into its own column. Texts that are not
// valid JSON are skipped (and reported) so that they cannot fail the whole statement: the
// version is stamped after this step, so a failed backfill would never be retried.
void inhibitorBackfill(SqlSession& s, const QString& table, const QString& jsonColumn,
                       const QString& failureText) {
    // This runs inside the upgrade's transaction, so the inner one is a savepoint: a failure
    // undoes this table's backfill alone. The error is logged and goes no further, and the upgrade
    // carries on with the new column in place and its rows left as the ADD COLUMN made them.
    try {
        s.transaction([&](SqlSession& s) {
            const SqlResult bad =
                s.select(QStringLiteral(
                             "SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND NOT json_valid(%2)")
                             .arg(table, jsonColumn));
            // COUNT(*) yields exactly one row with one integer, even for an empty table, so taking
            // the front of both lists is valid. Rows whose text is NULL are not counted as
            // invalid.
            const qint64 invalid = std::get<qint64>(bad.rows.front().front());
            if (invalid > 0)
                Logs::warn.print(QStringLiteral("v6 inhibitor backfill skipped %1 rows of %2 whose "
                                                "%3 is not valid JSON")
                                     .arg(invalid)
                                     .arg(table, jsonColumn),
                                 {.name = kLogName});
            // json_extract raises an error on malformed text, so CASE calls it only after
            // json_valid has passed; with no ELSE, bad or NULL text gives NULL. For
            // {"inhibit":true} the extract is 1 and the row is set. For false it is 0 and for an
            // absent key NULL, neither of which equals 1, so those rows stay as they are.
            s.execute(QStringLiteral("UPDATE %1 SET inhibitor = 1 WHERE CASE WHEN json_valid(%2) "
                                     "THEN json_extract(%2, '$.inhibit') END = 1")
                          .arg(table, jsonColumn),
                      {}, {{table, UpdateKind::update}});
        });
    } catch (const std::exception& e) {
        Logs::error.print(failureText, {.error = QString::fromUtf8(e.what()), .name = kLogName});
    }
}

// Runs inside the transaction of open(), so the first failing statement takes back the tables
// already made and the file stays at version 0. The entity list puts tables before indexes, which
// matters because an index cannot be created before its table.
void createSchema(SqlSession& s) {
    for (const SchemaEntity& e : AppDatabase::allSchemaEntities()) {
        if (e.kind == SchemaEntity::Kind::table) {
            s.execute(e.statement);
            continue;
        }
        // Index statements run exactly as written. Creation commits as one transaction, so a
        // file at version 0 that already holds one of these names was not left by us (an
        // index of that name may even sit on another table): skipping it would stamp the
        // file complete with the index missing for good. The file is refused instead.
        try {
            s.execute(e.statement);
        } catch (const SqlError& err) {
            // Only the message changes: kind and SQLite code are passed on, so a caller that
            // decides by them sees the same values as for the original error.
            throw SqlError(err.kind(),
                           QStringLiteral("The database file could not be given its schema: "
                                          "creating index %1 on %2 failed: %3")
                               .arg(e.name, e.onTable, err.message()),
                           err.sqliteCode());
        }
    }
}

// The steps are separate ifs, not alternatives, and run in ascending order. A file at version 6
// gets panel_u_i_json, client_uuid and solo_by_category; a file at 8 gets only the last. A new
// schema version needs a higher schemaVersion and one more step at the end, written so that it
// tolerates finding its change already there.
void upgrade(SqlSession& s, int from) {
    if (from < 2)
        addColumnIfMissing(s, QStringLiteral("drift_fixtures"),
                           QStringLiteral("device_port_index"));
    if (from < 3)
        addColumnIfMissing(s, QStringLiteral("drift_timeline_frames"),
                           QStringLiteral("source_preset_local_id"));
    if (from < 4)
        addColumnIfMissing(s, QStringLiteral("drift_queue_playback_panel_items"),
                           QStringLiteral("show_local_id"));
    if (from < 5) {
        // No rows from table_info means the table does not exist. It is then created from the
        // current description, complete with columns that later versions may give it, so a later
        // step adding such a column must accept finding it present, as addColumnIfMissing() does.
        const SqlResult r =
            s.select(QStringLiteral("PRAGMA table_info('drift_panel_item_presets')"));
        if (r.empty()) s.execute(DriftPanelItemPresetsTable::info().createStatement());
    }
    if (from < 6) {
        addColumnIfMissing(s, QStringLiteral("drift_queue_playback_panel_items"),
                           QStringLiteral("inhibitor"));
        addColumnIfMissing(s, QStringLiteral("drift_effects_panel_items"),
                           QStringLiteral("inhibitor"));
        // Both inhibitor columns must exist before this point, since the backfill writes to them.
        // The two tables are filled in separate calls, so a failure in the first does not keep the
        // second from being filled.
        inhibitorBackfill(
            s, QStringLiteral("drift_queue_playback_panel_items"), QStringLiteral("icon_data_json"),
            QStringLiteral("v6 inhibitor backfill failed for queue playback panel items"));
        inhibitorBackfill(s, QStringLiteral("drift_effects_panel_items"),
                          QStringLiteral("panel_u_i_json"),
                          QStringLiteral("v6 inhibitor backfill failed for effects panel items"));
    }
    if (from < 7)
        addColumnIfMissing(s, QStringLiteral("drift_queue_playback_panels"),
                           QStringLiteral("panel_u_i_json"));
    if (from < 8)
        addColumnIfMissing(s, QStringLiteral("drift_mutations"), QStringLiteral("client_uuid"));
    if (from < 9)
        addColumnIfMissing(s, QStringLiteral("drift_queue_playback_panel_items"),
                           QStringLiteral("solo_by_category"));
}

} // namespace

// ---- schema --------------------------------------------------------------------------------

const std::vector<const TableInfo*>& AppDatabase::allTables() {
// Expands each entry of the table list to a pointer to its description and ignores the entry's
// other arguments. The order of the list becomes the order in which tables are created.
#define KL_SQL_TABLE_PTR(Declared, ...) &Declared##Companion::tableInfo(),
    // Built once, on the first call; initialization of a local static is thread-safe, which
    // matters because both callers' threads and the worker use this list.
    static const std::vector<const TableInfo*> tables{KL_SQL_ALL_TABLES(KL_SQL_TABLE_PTR)};
#undef KL_SQL_TABLE_PTR
    return tables;
}

// The match is exact, including case, and an unknown name gives null instead of an error.
// addColumnIfMissing() and clearServerId() each turn that null into a usage error of their own.
const TableInfo* AppDatabase::tableNamed(const QString& sqlName) {
    for (const TableInfo* t : allTables())
        if (t->name == sqlName) return t;
    return nullptr;
}

// Tables come first so that running the list from front to back is a valid creation order. A table
// entry carries its own name as both name and onTable. An index entry looks its table up by name,
// so a name in kIndexes that matches no table leaves that pointer null.
const std::vector<SchemaEntity>& AppDatabase::allSchemaEntities() {
    static const std::vector<SchemaEntity> entities = [] {
        std::vector<SchemaEntity> out;
        for (const TableInfo* t : allTables())
            out.push_back({SchemaEntity::Kind::table, lowerFirst(t->declaredName), t->name, t->name,
                           t->createStatement(), t});
        for (const IndexDef& i : kIndexes)
            out.push_back({SchemaEntity::Kind::index, QString::fromLatin1(i.accessor),
                           QString::fromLatin1(i.name), QString::fromLatin1(i.table),
                           QString::fromLatin1(i.statement),
                           tableNamed(QString::fromLatin1(i.table))});
        return out;
    }();
    return entities;
}

// ---- opening -------------------------------------------------------------------------------

QString AppDatabase::defaultPath() {
    // Qt returns a location here without promising that it exists, and an empty string when it
    // cannot determine one. Only the empty case is an error at this point; a missing folder is
    // dealt with when the file opens.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        throw SqlError(SqlError::Kind::usage,
                       QStringLiteral("The user's documents folder could not be found"));
    return QDir(docs).filePath(QString::fromLatin1(fileName));
}

void AppDatabase::makeFolderFor(const QString& file, bool documents) {
    const QString folder = QFileInfo(file).absolutePath();
    // Tests for a directory, not for mere existence: a plain file with the folder's name must not
    // pass as the folder.
    if (QFileInfo(folder).isDir()) return;
    // A fresh account may have no documents folder at all. Every folder made here holds the
    // user's data, so only its owner may enter it (missing parents alike).
    std::vector<QString> missing;
    // Walks up to the nearest ancestor that exists, so the list runs from deepest to shallowest.
    // If only /home/u exists and the folder is /home/u/Documents/data, it holds .../data, then
    // .../Documents. The loop after it goes through the list backwards, because create_directory
    // makes one level at a time and needs the parent in place.
    for (QString f = folder; !QFileInfo::exists(f) && !QDir(f).isRoot();
         f = QFileInfo(f).absolutePath())
        missing.push_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Going through UTF-16 keeps non-ASCII folder names intact on Windows, where a narrow
        // string would be read in the local code page.
        const std::filesystem::path p(it->toStdU16String());
        std::error_code ec;
        std::filesystem::create_directory(p, ec);
        // On POSIX systems this sets mode 0700, whatever the umask left. Ancestors that already
        // existed are not in the list and keep their permissions. The same error code is reused,
        // so failing to restrict a folder stops the opening just as failing to create it does.
        if (!ec)
            std::filesystem::permissions(p, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
        if (ec)
            throw SqlError(
                SqlError::Kind::usage,
                QStringLiteral("The %1 %2 for the database file could not be made: %3")
                    .arg(documents ? QStringLiteral("documents folder") : QStringLiteral("folder"),
                         folder, QString::fromLocal8Bit(ec.message().c_str())));
    }
    // Catches what the loop cannot: when a plain file already has the folder's name, the walk
    // finds that the path exists, collects nothing and creates nothing.
    if (!QFileInfo(folder).isDir())
        throw SqlError(
            SqlError::Kind::usage,
            QStringLiteral("The %1 %2 for the database file could not be made")
                .arg(documents ? QStringLiteral("documents folder") : QStringLiteral("folder"),
                     folder));
}

// An empty path in the options selects the default file, and that choice is also remembered for
// the wording of folder errors. The opener and the prepare step are only stored here; they run
// later on the worker, so they capture values and never this object.
AppDatabase::AppDatabase(DatabaseOptions options) {
    sql::ConnectionOptions c;
    c.path = options.path;
    c.tables = allTables();
    c.opener = &AppDatabase::open;
    const bool documents = c.path.isEmpty();
    if (documents) {
        // Finding the folder touches no file; when it cannot be found, the opening (the
        // first request) fails with that error.
        try {
            c.path = defaultPath();
        } catch (const SqlError& e) {
            // Replaces open() with an opener that just throws the saved error. The error is copied
            // into the lambda because the caught one is gone when this handler ends. The path
            // stays empty, so no folder step is set either.
            c.opener = [error = e](SqlSession&) { throw error; };
        }
    }
    // The folder is made on the worker, when the file first opens: construction touches
    // nothing, and a folder that cannot be made fails the opening like any other cause.
    if (!c.path.isEmpty())
        c.prepare = [path = c.path, documents] { makeFolderFor(path, documents); };
    // Shared because watch streams hold the connection too and may outlive this object.
    _connection = std::make_shared<sql::Connection>(std::move(c));
}

AppDatabase::~AppDatabase() {
    // Closing is explicit because dropping this object's pointer would not end a connection that a
    // stream still holds. The reader is released in the callback, not here, since requests still
    // queued may be using it; the callback's own pointer keeps the Reader alive until then.
    _connection->close([reader = _reader] { reader->connection.reset(); });
}

// Takes no lock: readBeside() calls it only after checking that it is on the main worker, and a
// call from another thread would race on the pointer. That caller is itself a running job, so the
// file is already open and needs neither the folder step nor open(). The returned pointer does not
// own the connection.
sql::Connection* AppDatabase::reader() const {
    if (!_reader->connection) {
        sql::ConnectionOptions c;
        c.path = _connection->path();
        c.tables = allTables();
        // The main connection has opened the file and brought its schema up to date.
        c.opener = [](SqlSession& s) { s.execute(QStringLiteral("PRAGMA query_only = ON")); };
        _reader->connection = std::make_shared<sql::Connection>(std::move(c));
    }
    return _reader->connection.get();
}

const QString& AppDatabase::path() const {
    return _connection->path();
}

// Runs once per opening, and an exception from here fails the opening. The order matters: a file
// that is too new is refused before anything is written, and the switch to write-ahead logging
// comes before the schema transaction because SQLite cannot make that switch inside one.
void AppDatabase::open(SqlSession& s) {
    // Set up outside any transaction: foreign_keys is a no-op inside one.
    s.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    // The version is read before the switch to write-ahead logging, which rewrites the file
    // header: a file this program must refuse is then left exactly as it was. Reading the
    // schema also fails here, on a damaged file, rather than on some later request.
    const SqlResult v = s.select(QStringLiteral("PRAGMA user_version"));
    s.select(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    // SQLite reports 0 for a file that was never stamped, which includes one just created, so 0
    // selects creation below.
    const qint64 version = std::get<qint64>(v.rows.front().front());
    if (version > schemaVersion)
        throw SqlError(SqlError::Kind::tooNew,
                       QStringLiteral("The database file has schema version %1, newer than version "
                                      "%2 of this program; it was left untouched")
                           .arg(version)
                           .arg(schemaVersion));
    // SQLite's own synchronous setting (FULL) stays: each commit is on the disk when it
    // returns, a power loss included.
    s.select(QStringLiteral("PRAGMA journal_mode = WAL;"));

    // A file already at version 9 skips this block and opens without a schema write. Version 0 is
    // created at the current version directly and runs no upgrade steps, while 6 would go through
    // the steps for 7, 8 and 9.
    if (version != schemaVersion) {
        // Creation or upgrade and the new version commit together: an interrupted attempt
        // leaves the file as it was, and the next run starts over from the same version.
        s.transaction([&](SqlSession& s) {
            if (version == 0)
                createSchema(s);
            else
                upgrade(s, int(version));
            s.execute(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        });
    }
    // Foreign key enforcement belongs to the connection and is not stored in the file. No
    // transaction is open at this point, so the setting takes effect.
    s.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

// ---- requests ------------------------------------------------------------------------------

QFuture<SqlResult> AppDatabase::customSelect(const QString& sql, const SqlArgs& args) const {
    // The text and arguments are copied into the job, since it usually runs after the caller has
    // returned.
    return run([sql, args](SqlSession& s) { return s.select(sql, args); });
}

// The tables that `updates` names are how watch streams learn of the change. With the default
// empty value the rows still change, but no table is reported as updated.
QFuture<qint64> AppDatabase::customUpdate(const QString& sql, const SqlArgs& args,
                                          const TableUpdates& updates) const {
    return run([sql, args, updates](SqlSession& s) { return s.execute(sql, args, updates); });
}

// The SQL is not examined here to find its tables. `reads` must name each one whose changes should
// refresh the result, joined tables included.
sql::WatchStream<SqlResult> AppDatabase::watchCustom(const QString& sql, const SqlArgs& args,
                                                     const QStringList& reads) const {
    return watch<SqlResult>(reads, [sql, args](SqlSession& s) { return s.select(sql, args); });
}

// The check uses only the constant table descriptions, so it can run on the caller's thread. It
// also guards the SQL text: the table name is pasted into the statement, and just an exact schema
// name gets that far, while the id is bound as a parameter.
QFuture<qint64> AppDatabase::clearServerId(const QString& table, qint64 localId) const {
    const TableInfo* t = tableNamed(table);
    const bool valid =
        t && t->column(QStringLiteral("server_id")) && t->column(QStringLiteral("local_id"));
    // An invalid table still becomes a job that throws, so the caller receives the error through
    // the future like other failures and not as an exception from the call itself. An id that
    // matches no row is not an error and yields 0.
    return run([valid, table, localId](SqlSession& s) -> qint64 {
        if (!valid)
            throw SqlError(
                SqlError::Kind::usage,
                QStringLiteral("clearServerId: %1 is not a table with server ids").arg(table));
        return s.execute(
            QStringLiteral("UPDATE \"%1\" SET server_id = NULL WHERE local_id = ?").arg(table),
            {localId});
    });
}

// The promise is shared because QPromise can only be moved, while the callback must keep it alive
// after this function has returned.
QFuture<void> AppDatabase::close() const {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> f = promise->future();
    // The reader closes with it: only the main connection's jobs use it.
    _connection->close([promise, reader = _reader] {
        // Released before the promise finishes, so whoever waits on the future finds that this
        // object has let go of the second connection as well.
        reader->connection.reset();
        promise->finish();
    });
    return f;
}

} // namespace kl
