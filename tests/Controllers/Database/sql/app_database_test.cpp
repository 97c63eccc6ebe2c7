// The database file: creation, set-up, defaults, cascades, shared operations, bad files.
#include "Controllers/Database/sql/db_test_support.h"

#include <QFileInfo>
#include <thread>

using namespace kl;
using kl::sql::SqlError;
using kl::sql::SqlSession;
using kltest::await;
using kltest::awaitError;

namespace {

// What SQLite keeps of a CREATE TABLE IF NOT EXISTS statement.
QString storedText(const SchemaEntity& e) {
    QString s = e.statement;
    s.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
    // The closing semicolon ends the statement and is not part of the text SQLite keeps. Index
    // statements do not contain the table prefix, so this is the one change that can apply to
    // them.
    if (s.endsWith(QLatin1Char(';'))) s.chop(1);
    return s;
}

TEST(AppDatabase, ConstructionTouchesNoFile) {
    kltest::TempDb t;
    t.open();
    // Opening is deferred: the object exists, but the file is not created until a request needs
    // it. Tests below rely on this when they expect errors from the first request and not from
    // open().
    EXPECT_FALSE(QFileInfo::exists(t.path));
    EXPECT_TRUE(AppDatabase::defaultPath().endsWith(QStringLiteral("/kelvora.db")));
}

TEST(AppDatabase, FreshFileGetsTheWholeSchema) {
    kltest::TempDb t;
    auto& db = t.open();
    // Journal mode and foreign keys as the connection sees them; nothing else is set, so a
    // commit keeps SQLite's full sync (2) to the disk.
    const auto pragmas = await(db.run([](SqlSession& s) {
        return std::make_tuple(std::get<QString>(s.select("PRAGMA journal_mode").rows[0][0]),
                               std::get<qint64>(s.select("PRAGMA foreign_keys").rows[0][0]),
                               std::get<qint64>(s.select("PRAGMA synchronous").rows[0][0]));
    }));
    EXPECT_EQ(std::get<0>(pragmas), QStringLiteral("wal"));
    EXPECT_EQ(std::get<1>(pragmas), 1);
    EXPECT_EQ(std::get<2>(pragmas), 2);
    // The rest of the test looks at the file through a separate raw connection, after the database
    // has let go of it.
    t.closeDb();

    kltest::RawDb raw(t.path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("9"));
    // Unlike the other two settings, WAL mode is stored in the file, so a different connection
    // sees it as well.
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), QStringLiteral("wal"));
    // The schema as SQLite stores it, in creation order (sqlite_sequence comes with the first
    // AUTOINCREMENT table; automatic indexes carry no text).
    const auto stored = raw.rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                 "AND name <> 'sqlite_sequence' ORDER BY rowid");
    const auto& entities = AppDatabase::allSchemaEntities();
    ASSERT_EQ(entities.size(), 57u);
    ASSERT_EQ(stored.size(), entities.size());
    int tables = 0, indexes = 0;
    // Both lists are in creation order, so they are compared position by position; an entity that
    // moved fails here even if its text is unchanged. The columns of a stored row are type, name
    // and SQL text.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        SCOPED_TRACE(entities[i].name.toStdString());
        EXPECT_EQ(stored[i][1], entities[i].name);
        EXPECT_EQ(stored[i][2], storedText(entities[i]));
        (stored[i][0] == QStringLiteral("table") ? tables : indexes)++;
    }
    // The two counts add up to the 57 entities checked above.
    EXPECT_EQ(tables, 22);
    EXPECT_EQ(indexes, 35);
    EXPECT_EQ(
        raw.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"),
        QStringLiteral("35"));
    // Spot checks against the schema text itself.
    EXPECT_EQ(
        raw.scalar("SELECT sql FROM sqlite_master WHERE name = 'drift_metadata'"),
        QStringLiteral("CREATE TABLE \"drift_metadata\" (\"key\" TEXT NOT NULL, \"value\" TEXT "
                       "NOT NULL, PRIMARY KEY (\"key\"))"));
    EXPECT_EQ(raw.scalar("SELECT sql FROM sqlite_master WHERE name = 'idx_mutations_pending'"),
              QStringLiteral("CREATE INDEX idx_mutations_pending ON drift_mutations (synced, "
                             "superseded, sync_priority, created_at)"));
    EXPECT_EQ(raw.columns("drift_mutations").size(), 15);
    // Positions count from 0, so this is the seventh column.
    EXPECT_EQ(raw.columns("drift_mutations")[6], QStringLiteral("client_uuid"));
}

TEST(AppDatabase, DefaultsApplyToAbsentColumnsOnly) {
    kltest::TempDb t;
    auto& db = t.open();
    // The creation time is filled in during the insert, so it must lie between this reading and
    // the one taken afterwards. Both are whole seconds, the precision the column keeps, so the
    // bounds include equality.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    auto rows = await(db.transaction([](SqlSession& s) {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        const qint64 a =
            s.insert(DriftShowsCompanion{.name = QStringLiteral("A"), .patchLocalId = patch});
        // A field that is set to nullopt counts as given and is written as NULL. Row A leaves the
        // same two fields out and gets the defaults; the difference between the two rows is the
        // point of the test.
        const qint64 b = s.insert(DriftShowsCompanion{.name = QStringLiteral("B"),
                                                      .patchLocalId = patch,
                                                      .createdById = std::nullopt,
                                                      .createdOn = std::nullopt});
        // Nothing is given at all, so each column of this row has to come from a default, from
        // NULL or from the generated key.
        const qint64 f = s.insert(DriftFixturesCompanion{});
        // An empty text is a text: the row takes neither NULL nor the default; any other
        // text comes back as it went in, whatever its characters.
        const qint64 e = s.insert(DriftShowsCompanion{
            .name = QString(), .patchLocalId = patch, .createdById = QString()});
        const qint64 u = s.insert(
            DriftShowsCompanion{.name = QString::fromUtf8("B\u00fchne \u2014 \u706f \U0001F3AD"),
                                .patchLocalId = patch});
        return std::make_tuple(*s.selectSingle<DriftShowsTable>(Where::eq("local_id", a)),
                               *s.selectSingle<DriftShowsTable>(Where::eq("local_id", b)),
                               *s.selectSingle<DriftFixturesTable>(Where::eq("local_id", f)),
                               *s.selectSingle<DriftPatchesTable>(Where::eq("local_id", patch)),
                               *s.selectSingle<DriftShowsTable>(Where::eq("local_id", e)),
                               *s.selectSingle<DriftShowsTable>(Where::eq("local_id", u)));
    }));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const auto& [a, b, f, p, e, u] = rows;
    EXPECT_EQ(u.name, QString::fromUtf8("B\u00fchne \u2014 \u706f \U0001F3AD"));
    EXPECT_EQ(u.name.size(), 12); // the last character takes two UTF-16 units
    EXPECT_EQ(e.name, QString(""));
    // An optional that holds an empty text, which differs from the empty optional that a NULL
    // would give.
    EXPECT_EQ(e.createdById, std::optional<QString>(QString("")));
    EXPECT_EQ(a.createdById, QStringLiteral("deleted_user"));
    ASSERT_TRUE(a.createdOn.has_value());
    EXPECT_GE(a.createdOn->toSecsSinceEpoch(), before);
    EXPECT_LE(a.createdOn->toSecsSinceEpoch(), after);
    EXPECT_FALSE(a.bpmMode);
    EXPECT_EQ(a.defaultUniverse, 0);
    EXPECT_EQ(a.defaultFrameTime, 1000);
    EXPECT_EQ(a.totalTime, 0);
    EXPECT_DOUBLE_EQ(a.playbackRate, 1.0);
    EXPECT_FALSE(b.createdById.has_value()); // written as NULL, no default
    EXPECT_FALSE(b.createdOn.has_value());
    EXPECT_EQ(f.name, QStringLiteral("Unnamed"));
    EXPECT_EQ(f.deviceMac, QStringLiteral("FF:FF:FF:FF:FF:FF"));
    EXPECT_EQ(f.createdById, QStringLiteral("deleted_user"));
    EXPECT_FALSE(f.shared || f.isDeprecated || f.verified);
    EXPECT_GT(f.localId, 0);
    EXPECT_FALSE(p.createdById.has_value()); // the patch table has no creator default
}

// The typed inserts keep one prepared statement per table and set of columns: rows of
// different shapes in turn each get their own columns and the defaults of the rest, never a
// value left bound by an earlier row; an upsert yields its key, an ignored insert 0.
TEST(AppDatabase, ReusedInsertStatementsBindEveryRowAfresh) {
    kltest::TempDb t;
    auto& db = t.open();
    auto rows = await(db.transaction([](SqlSession& s) {
        std::vector<qint64> ids;
        // Full and sparse rows alternate, so each insert follows one of the other shape, and each
        // shape is used again with new values.
        for (int i = 0; i < 3; ++i) {
            ids.push_back(s.insert(DriftFixturesCompanion{.name = QStringLiteral("Full %1").arg(i),
                                                          .universe = 3,
                                                          .deviceMac = QStringLiteral("AA")}));
            ids.push_back(s.insert(DriftFixturesCompanion{.startingDmxAddress = 7 + i}));
        }
        // The key already exists, so this updates the row and touches just the name. Universe 3
        // and the address AA must stay, which the loop below checks for row 0.
        const qint64 kept = s.insertOnConflictUpdate(
            DriftFixturesCompanion{.localId = ids[0], .name = QStringLiteral("Renamed")});
        // The key is taken and the mode is to ignore conflicts, so nothing is inserted; 0 is
        // returned in place of a row id.
        const qint64 ignored =
            s.insert(DriftFixturesCompanion{.localId = ids[1]}, sql::InsertMode::insertOrIgnore);
        // Sorting by local id gives the rows in the order they were inserted, which the loop
        // relies on: even positions are the full rows, odd positions the sparse ones.
        return std::make_tuple(ids, kept, ignored,
                               s.select<DriftFixturesTable>({}, {{"local_id"}}));
    }));
    const auto& [ids, kept, ignored, fixtures] = rows;
    EXPECT_EQ(kept, ids[0]);
    EXPECT_EQ(ignored, 0);
    ASSERT_EQ(fixtures.size(), 6u);
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const auto& f = fixtures[i];
        SCOPED_TRACE(i);
        if (i % 2 == 0) {
            // The position is halved to get back the loop counter: row 4 was inserted with i = 2
            // and is named "Full 2".
            EXPECT_EQ(f.name,
                      i == 0 ? QStringLiteral("Renamed") : QStringLiteral("Full %1").arg(i / 2));
            EXPECT_EQ(f.universe, 3);
            EXPECT_EQ(f.deviceMac, QStringLiteral("AA"));
        } else {
            EXPECT_EQ(f.name, QStringLiteral("Unnamed"));
            // The universe has no default, so a 3 left bound by the full row before would show up
            // here.
            EXPECT_FALSE(f.universe.has_value());
            EXPECT_EQ(f.deviceMac, QStringLiteral("FF:FF:FF:FF:FF:FF"));
            // The sparse rows carry 7, 8 and 9: position 5 gives 7 + 5 / 2 = 9.
            EXPECT_EQ(f.startingDmxAddress, 7 + int(i / 2));
        }
    }
}

// A long read makes a column's text once while it repeats from row to row; every row still
// reads what it holds, across a NULL, an empty text and texts of one length.
TEST(AppDatabase, TextsThatRepeatFromRowToRowReadAsTheyStand) {
    kltest::TempDb t;
    auto& db = t.open();
    // The same texts as in the statement below, in local id order. Rows 2 to 4 go from "ab" to
    // "ac" and back, so comparing lengths alone would repeat the wrong text. Row 5 is NULL between
    // two equal texts and must neither repeat "ab" nor stop row 6 from reading it. Rows 8 and 9
    // are empty but not NULL.
    const std::vector<std::optional<QString>> stored{"ab", "ab", "ac", "ab", std::nullopt, "ab",
                                                     "5",  "",   "",   "ab", "é",          "é"};
    const auto read = await(db.run([](SqlSession& s) {
        s.execute(QStringLiteral(
            "INSERT INTO drift_fixtures (local_id, unique_dmx_id) VALUES (1, 'ab'), (2, 'ab'), "
            "(3, 'ac'), (4, 'ab'), (5, NULL), (6, 'ab'), (7, '5'), (8, ''), (9, ''), (10, 'ab'), "
            "(11, 'é'), (12, 'é')"));
        return s.select<DriftFixturesTable>({}, {{"local_id"}});
    }));
    ASSERT_EQ(read.size(), stored.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].uniqueDmxId, stored[i]) << "row " << i + 1;
}

TEST(AppDatabase, DateTimesKeepWholeSeconds) {
    kltest::TempDb t;
    auto& db = t.open();
    // The 999 milliseconds tell cutting off from rounding: the time must come back as 12:00:00,
    // not 12:00:01.
    const QDateTime noon(QDate(2024, 6, 1), QTime(12, 0, 0, 999));
    const auto row = await(db.run([noon](SqlSession& s) {
        const qint64 id =
            s.insert(DriftBrandsCompanion{.name = QStringLiteral("B"), .updatedOn = noon});
        return *s.selectSingle<DriftBrandsTable>(Where::eq("local_id", id));
    }));
    ASSERT_TRUE(row.updatedOn.has_value());
    EXPECT_EQ(*row.updatedOn, QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0, 0)));
    // Read back on the local clock.
    EXPECT_EQ(row.updatedOn->time(), QTime(12, 0, 0, 0));
    // The offset is compared with that of the original value and not with a fixed number, so the
    // test holds in any time zone.
    EXPECT_EQ(row.updatedOn->offsetFromUtc(), noon.offsetFromUtc());
    // On a machine whose local offset is zero the check above could not tell local time from UTC,
    // so the kind of time is checked too.
    EXPECT_NE(row.updatedOn->timeSpec(), Qt::UTC);
}

TEST(AppDatabase, InvalidCompanionWritesNothing) {
    kltest::TempDb t;
    auto& db = t.open();
    // The value column is NOT NULL and has no default, so a companion with just the key cannot
    // form a row. The error is of the kind invalidData, unlike the errors SQLite itself reports
    // further down.
    auto err = awaitError(db.run([](SqlSession& s) {
        return s.insert(DriftMetadataCompanion{.key = QStringLiteral("k")});
    }));
    EXPECT_EQ(err.kind(), SqlError::Kind::invalidData);
    EXPECT_EQ(await(db.run([](SqlSession& s) { return s.select<DriftMetadataTable>().size(); })),
              0u);
    // SQLite's own constraints reach the caller unchanged.
    err = awaitError(
        db.run([](SqlSession& s) { return s.insert(DriftFixturesCompanion{.patchId = 999}); }));
    // No patch 999 exists. The extended result code shows that it was the foreign key that failed,
    // which also proves that enforcement is switched on for this connection.
    EXPECT_EQ(err.kind(), SqlError::Kind::sqlite);
    EXPECT_EQ(err.sqliteCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    // Plain SQL goes around the typed companions, so here the CHECK constraint in the schema is
    // what refuses the row.
    err = awaitError(db.run([](SqlSession& s) {
        return s.execute(
            "INSERT INTO drift_mutations (entity_type, operation, entity_local_id, synced) "
            "VALUES ('x', 'create', 1, 2)");
    }));
    EXPECT_EQ(err.sqliteCode(), SQLITE_CONSTRAINT_CHECK);
}

TEST(AppDatabase, CascadesRunInsideSQLite) {
    kltest::TempDb t;
    auto& db = t.open();
    const auto counts = await(db.transaction([](SqlSession& s) {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        const qint64 parent = s.insert(DriftFixturesCompanion{.name = QStringLiteral("Top")});
        // This fixture belongs to the patch but hangs under one that does not. Deleting the patch
        // must take the child and leave the parent.
        const qint64 fx =
            s.insert(DriftFixturesCompanion{.parentFixtureId = parent, .patchId = patch});
        s.insert(DriftFixtureProfilesCompanion{.fixtureId = fx});
        s.insert(DriftFixtureProfilesCompanion{.isTemplate = true}); // belongs to no fixture
        const qint64 group = s.insert(
            DriftFixtureGroupsCompanion{.name = QStringLiteral("G"), .patchLocalId = patch});
        s.insert(insertGroupFixture(group, fx));
        const qint64 show =
            s.insert(DriftShowsCompanion{.name = QStringLiteral("S"), .patchLocalId = patch});
        const qint64 row = s.insert(DriftTimelineRowsCompanion{.showLocalId = show});
        const qint64 effect = s.insert(DriftEffectsCompanion{});
        const qint64 preset = s.insert(DriftEffectPresetsCompanion{.effectLocalId = effect});
        // The frame refers to an effect, a row and a preset, and the two deletions below treat
        // these links differently: losing the preset clears a column, losing the row removes the
        // frame.
        s.insert(DriftTimelineFramesCompanion{
            .effectLocalId = effect, .timelineRowLocalId = row, .sourcePresetLocalId = preset});
        // A second patch's panel cue plays the first patch's show: SET NULL when it goes.
        const qint64 other = s.insert(DriftPatchesCompanion{.name = QStringLiteral("Q")});
        const qint64 panel = s.insert(DriftQueuePlaybackPanelsCompanion{.patchLocalId = other});
        const qint64 cue = s.insert(
            DriftQueuePlaybackPanelItemsCompanion{.panelLocalId = panel, .showLocalId = show});

        // The preset has to go before the patch. Once the patch is deleted the frame is gone as
        // well, and there would be no row left to show that its preset was cleared.
        s.deleteWhere<DriftEffectPresetsTable>(Where::eq("local_id", preset));
        // A copy taken between the two deletions; it supplies the first two numbers of the result.
        const auto frame = s.select<DriftTimelineFramesTable>();
        // This single delete is the whole action. The groups, shows, rows, frames and fixtures
        // counted afterwards disappear through the foreign keys of the schema.
        s.deleteWhere<DriftPatchesTable>(Where::eq("local_id", patch));
        // A table name cannot be bound as a parameter, so it is put into the text; the names are
        // the literals listed below.
        auto count = [&](const char* table) {
            return std::get<qint64>(
                s.select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).rows[0][0]);
        };
        const auto cueRow =
            *s.selectSingle<DriftQueuePlaybackPanelItemsTable>(Where::eq("local_id", cue));
        const auto top = *s.selectSingle<DriftFixturesTable>(Where::eq("local_id", parent));
        // The numbers are checked by position afterwards, so the order here and the indexes below
        // must change together. A cleared reference is reported as -1, which cannot be mistaken
        // for a generated key.
        return std::vector<qint64>{qint64(frame.size()),
                                   frame[0].sourcePresetLocalId.value_or(-1),
                                   count("drift_fixtures"),
                                   count("drift_fixture_profiles"),
                                   count("drift_fixture_groups"),
                                   count("drift_fixture_group_fixtures"),
                                   count("drift_shows"),
                                   count("drift_timeline_rows"),
                                   count("drift_timeline_frames"),
                                   count("drift_effects"),
                                   cueRow.showLocalId.value_or(-1),
                                   top.localId};
    }));
    EXPECT_EQ(counts[0], 1);  // the frame survived its preset
    EXPECT_EQ(counts[1], -1); // with the preset cleared
    EXPECT_EQ(counts[2], 1);  // only the top-level fixture outside the patch is left
    EXPECT_EQ(counts[3], 1);  // the template profile
    EXPECT_EQ(counts[4], 0);
    EXPECT_EQ(counts[5], 0);
    EXPECT_EQ(counts[6], 0);
    EXPECT_EQ(counts[7], 0);
    EXPECT_EQ(counts[8], 0);
    EXPECT_EQ(counts[9], 1);   // effects are not owned by the patch
    EXPECT_EQ(counts[10], -1); // the cue stays, without its show
}

TEST(AppDatabase, ClearServerIdTouchesOneRowOfAKnownTable) {
    kltest::TempDb t;
    auto& db = t.open();
    await(db.run([](SqlSession& s) {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        // In a new table the local ids run from 1 to 8 and the server ids from 100 to 107, so each
        // row can be checked by calculation: local id 7 was given server id 106 and the name S6.
        for (int i = 0; i < 8; ++i)
            s.insert(DriftShowsCompanion{
                .serverId = 100 + i, .name = QStringLiteral("S%1").arg(i), .patchLocalId = patch});
    }));
    // The result is the number of rows changed.
    EXPECT_EQ(await(db.clearServerId(QStringLiteral("drift_shows"), 7)), 1);
    const auto shows = await(db.run([](SqlSession& s) { return s.select<DriftShowsTable>(); }));
    for (const auto& show : shows) {
        if (show.localId == 7)
            EXPECT_FALSE(show.serverId.has_value());
        else
            EXPECT_EQ(show.serverId, 100 + show.localId - 1);
        EXPECT_EQ(show.name, QStringLiteral("S%1").arg(show.localId - 1));
    }
    // Names that are not tables of the schema never reach SQL.
    for (const QString& bad : {QStringLiteral("drift_shows\" SET name = 'x' --"),
                               QStringLiteral("drift_metadata"), QStringLiteral("sqlite_master")}) {
        // The first name tries to end the quoted identifier and add its own SET clause. The other
        // two are real tables, but drift_metadata has just a key and a value column and
        // sqlite_master belongs to SQLite, so neither has a server id to clear.
        const auto err = awaitError(db.clearServerId(bad, 1));
        EXPECT_EQ(err.kind(), SqlError::Kind::usage) << bad.toStdString();
    }
    // Had the first name reached SQLite as text, shows would now be called x.
    EXPECT_EQ(await(db.run([](SqlSession& s) {
                  return s.select<DriftShowsTable>(Where::eq("name", QStringLiteral("x"))).size();
              })),
              0u);
}

TEST(AppDatabase, TypedQueriesCheckColumnNames) {
    kltest::TempDb t;
    auto& db = t.open();
    // A column name becomes part of the SQL text, where no parameter can stand in for it, so an
    // unknown name is refused as a usage error and not sent on for SQLite to complain about.
    const auto err = awaitError(db.run([](SqlSession& s) {
        return s.select<DriftShowsTable>(Where::eq("name; DROP TABLE drift_shows", 1));
    }));
    EXPECT_EQ(err.kind(), SqlError::Kind::usage);
}

TEST(AppDatabase, RefusesAFileThatIsNotADatabase) {
    kltest::TempDb t;
    QByteArray garbage("This is not a database at all, just some text.\n");
    // 47 bytes repeated 200 times make 9400, far more than the 100-byte header SQLite looks at, so
    // it is the content and not the length that is refused.
    garbage = garbage.repeated(200);
    {
        // The inner block closes the file, which flushes the bytes to disk before the database
        // opens it.
        QFile f(t.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    auto& db = t.open();
    // The first request is the one that opens the file, so the failure appears here and not in
    // open().
    auto err = awaitError(db.customSelect("SELECT 1"));
    EXPECT_EQ(err.kind(), SqlError::Kind::notADatabase);
    EXPECT_TRUE(err.message().contains(QStringLiteral("left untouched")));
    // Every later request fails the same way.
    err = awaitError(
        db.run([](SqlSession& s) { return s.insert(DriftPatchesCompanion{.name = "P"}); }));
    EXPECT_EQ(err.kind(), SqlError::Kind::notADatabase);
    t.closeDb();
    // Refusing must not change the file: not one byte differs, and no write-ahead log was left
    // beside it.
    EXPECT_EQ(kltest::fileBytes(t.path), garbage);
    EXPECT_FALSE(QFileInfo::exists(t.path + QStringLiteral("-wal")));
}

TEST(AppDatabase, RefusesADamagedDatabaseFile) {
    kltest::TempDb t;
    {
        auto& db = t.open();
        await(db.run([](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = "P"}); }));
        // Closing the last connection moves the write-ahead log into the main file, so the bytes
        // read below are the complete database.
        t.closeDb();
    }
    // Keep SQLite's header but overwrite the schema page.
    QByteArray bytes = kltest::fileBytes(t.path);
    ASSERT_GT(bytes.size(), 4096);
    // The first 100 bytes are the header and stay as they are. The rest of the first page, up to
    // 4096, holds the table of contents, so the file still looks like a database until its schema
    // is read.
    for (int i = 100; i < 4096; ++i)
        bytes[i] = char(0xA5);
    {
        QFile f(t.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    auto& db = t.open();
    // Damage behind an intact header is reported with the same kind of error as a file that was
    // never a database.
    const auto err = awaitError(db.customSelect("SELECT COUNT(*) FROM drift_patches"));
    EXPECT_EQ(err.kind(), SqlError::Kind::notADatabase) << err.message().toStdString();
    t.closeDb();
    EXPECT_EQ(kltest::fileBytes(t.path), bytes);
}

TEST(AppDatabase, RefusesANewerSchemaAndLeavesItAlone) {
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        // One table of its own, so that the count at the end can show whether anything was added
        // to the file.
        raw.exec("CREATE TABLE future_table (x INTEGER)");
        // Higher than the 9 this program writes, which makes the file look like the work of a
        // newer program.
        raw.exec("PRAGMA user_version = 12");
    }
    auto& db = t.open();
    const auto err = awaitError(db.customSelect("SELECT 1"));
    EXPECT_EQ(err.kind(), SqlError::Kind::tooNew);
    EXPECT_TRUE(err.message().contains(QStringLiteral("12")));
    t.closeDb();
    kltest::RawDb raw(t.path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("12"));
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM sqlite_master"), QStringLiteral("1"));
    // "delete" is SQLite's initial journal mode. It shows that the version is checked before the
    // switch to WAL, which would have been stored in the file.
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), QStringLiteral("delete"));
}

TEST(AppDatabase, AFullDiskFailsTheWriteAndKeepsEarlierData) {
    kltest::TempDb t;
    auto& db = t.open();
    await(db.run([](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("kept")});
        // No room beyond the pages in use: the next growth of the file fails as a full disk.
        const qint64 pages = std::get<qint64>(s.select("PRAGMA page_count").rows[0][0]);
        // The limit belongs to the connection, so it has to be set through the session that does
        // the later writes; a separate raw connection would not affect them.
        s.select(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    }));
    // At 20000 characters a single name needs several pages, so the inserts must make the file
    // grow and run into the limit.
    const QString big(20000, QLatin1Char('x'));
    const auto err = awaitError(db.transaction([big](SqlSession& s) {
        for (int i = 0; i < 50; ++i)
            s.insert(DriftPatchesCompanion{.name = big});
    }));
    EXPECT_EQ(err.primaryCode(), SQLITE_FULL);
    // The failed transaction is rolled back as a whole, so none of its rows remain, while the row
    // committed before it does.
    const auto names = await(db.run([](SqlSession& s) {
        QStringList out;
        for (const auto& p : s.select<DriftPatchesTable>())
            out << p.name;
        return out;
    }));
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    // The connection stays usable.
    EXPECT_NO_THROW(
        await(db.run([](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = "small"}); })));
}

TEST(AppDatabase, ClosedDatabaseRefusesRequests) {
    kltest::TempDb t;
    auto& db = t.open();
    // This request makes the database really open its file, so that close() below ends a live
    // connection.
    await(db.customSelect("SELECT 1"));
    await(db.close());
    EXPECT_EQ(awaitError(db.customSelect("SELECT 1")).kind(), SqlError::Kind::closed);
}

// A read beside a job runs on a connection of its own, on another thread, sees what the job
// sees and cannot write; inside a transaction (whose writes it could not see) and outside a
// job it runs as an ordinary request.
TEST(AppDatabase, AReadBesideAJobSeesWhatTheJobSeesAndWritesNothing) {
    kltest::TempDb t;
    auto& db = t.open();
    await(db.transaction([](SqlSession& s) {
        return s.insert(DriftPatchesCompanion{.name = QStringLiteral("A")});
    }));
    // Returns the thread together with the names, so one function shows both what a read saw and
    // where it ran.
    const auto names = [](SqlSession& s) {
        QStringList out;
        for (const auto& p : s.select<DriftPatchesTable>())
            out << p.name;
        return std::make_pair(out, std::this_thread::get_id());
    };
    // Collected inside the job and checked after it, since the thread ids can just be recorded
    // while the job is running.
    struct Seen {
        std::pair<QStringList, std::thread::id> beside, inTransaction;
        std::thread::id worker;
        QString refused;
    };
    // The lambda holds references to locals of the test, which is sound because await does not
    // return before the job is done.
    const Seen seen = await(db.run([&](SqlSession& s) {
        Seen out;
        out.worker = std::this_thread::get_id();
        // The job blocks here until the read is finished. That works because the read has a
        // connection and a thread of its own; queued behind this job, it would wait for the job
        // that is waiting for it.
        out.beside = db.readBeside(names).result();
        try {
            // The insert must fail on the read connection. If it went through, the message would
            // stay empty and the check for "readonly" below would fail.
            db.readBeside([](SqlSession& r) {
                  return r.insert(DriftPatchesCompanion{.name = QStringLiteral("X")});
              }).result();
        } catch (const SqlError& e) {
            out.refused = e.message();
        }
        // B is not committed yet, so no other connection could see it. The read therefore has to
        // use the transaction's own connection, which the matching thread id confirms.
        out.inTransaction = s.transaction([&](SqlSession& tx) {
            tx.insert(DriftPatchesCompanion{.name = QStringLiteral("B")});
            return db.readBeside(names).result();
        });
        return out;
    }));
    // A alone: the insert of X was refused and B did not exist yet at that moment.
    EXPECT_EQ(seen.beside.first, QStringList{QStringLiteral("A")});
    EXPECT_NE(seen.beside.second, seen.worker);
    EXPECT_TRUE(seen.refused.contains(QStringLiteral("readonly"))) << seen.refused.toStdString();
    EXPECT_EQ(seen.inTransaction.first, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(seen.inTransaction.second, seen.worker);
    // From the UI thread it is an ordinary job of the main connection.
    const auto outside = await(db.readBeside(names));
    // B is visible now that its transaction has been committed, and X is still missing.
    EXPECT_EQ(outside.first, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_NE(outside.second, std::this_thread::get_id());
    await(db.close());
    // After close() the read beside a job is refused in the same way as an ordinary request.
    EXPECT_EQ(awaitError(db.readBeside(names)).kind(), SqlError::Kind::closed);
}

} // namespace
