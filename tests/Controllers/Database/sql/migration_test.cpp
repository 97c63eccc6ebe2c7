// Upgrades of files written by older versions of the schema. The fixture files are built here:
// every table and column that existed at the fixture's version, the indexes, and the version.
#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Helpers/logs.h"

#include <QSet>

using namespace kl;
using kl::sql::SqlError;
using kl::sql::SqlSession;
using kltest::await;
using kltest::awaitError;

namespace {

// What the database logs under its own name.
struct LogCapture : kltest::LogCapture {
    bool has(const QString& message, int severity) {
        return kltest::LogCapture::has(QStringLiteral("AppDatabase"), message, severity);
    }
};

// Writes the schema as it stood at `version` (tables and columns that existed then, every
// index whose table existed) and stamps the version. `skipTables` leaves tables out.
void buildFixture(kltest::RawDb& raw, int version, const QSet<QString>& skipTables = {}) {
    raw.exec("BEGIN");
    for (const auto& e : AppDatabase::allSchemaEntities()) {
        if (skipTables.contains(e.onTable) || e.table->since > version) continue;
        raw.exec(e.kind == SchemaEntity::Kind::table ? e.table->createStatement(version)
                                                     : e.statement);
    }
    raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    raw.exec("COMMIT");
}

void addRowsWithJson(kltest::RawDb& raw) {
    raw.exec("INSERT INTO drift_patches (local_id, name) VALUES (1, 'P')");
    raw.exec("INSERT INTO drift_effects (local_id) VALUES (1)");
    raw.exec("INSERT INTO drift_fixtures (local_id, name) VALUES (1, 'F')");
    raw.exec("INSERT INTO drift_queue_playback_panels (local_id, patch_local_id) VALUES (1, 1)");
    raw.exec("INSERT INTO drift_queue_playback_panel_items (local_id, panel_local_id, "
             "icon_data_json) VALUES "
             "(1, 1, '{\"inhibit\": true, \"color\": 5}'), (2, 1, '{\"inhibit\": false}'), (3, 1, "
             "NULL), "
             "(4, 1, '{\"color\": 1}'), (5, 1, '{not json'), (6, 1, '{\"inhibit\": 1}')");
    raw.exec("INSERT INTO drift_effects_panels (local_id, patch_local_id) VALUES (1, 1)");
    raw.exec(
        "INSERT INTO drift_effects_panel_items (local_id, effects_panel_local_id, effect_local_id, "
        "panel_u_i_json) VALUES (1, 1, 1, '{\"inhibit\": true}'), (2, 1, 1, 'oops'), "
        "(3, 1, 1, '{\"inhibit\": false}')");
    raw.exec("INSERT INTO drift_mutations (entity_type, operation, entity_local_id) VALUES "
             "('fixture', 'create', 1)");
}

QSet<QString> asSet(const QStringList& l) {
    return QSet<QString>(l.begin(), l.end());
}
QSet<QString> declaredColumns(const sql::TableInfo& t) {
    QSet<QString> s;
    for (const auto& c : t.columns)
        s.insert(c.name);
    return s;
}

void expectFullSchema(kltest::RawDb& raw) {
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("9"));
    for (const sql::TableInfo* t : AppDatabase::allTables())
        EXPECT_EQ(asSet(raw.columns(t->name)), declaredColumns(*t)) << t->name.toStdString();
    EXPECT_EQ(
        raw.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"),
        QStringLiteral("35"));
    EXPECT_EQ(
        raw.scalar(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'drift_%'"),
        QStringLiteral("22"));
}

TEST(Migration, FromVersion1RunsEveryStep) {
    LogCapture logs;
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        buildFixture(raw, 1);
        EXPECT_FALSE(
            raw.columns("drift_queue_playback_panel_items").contains(QStringLiteral("inhibitor")));
        EXPECT_TRUE(raw.columns("drift_panel_item_presets").isEmpty());
        addRowsWithJson(raw);
    }
    auto& db = t.open();
    // The upgraded tables work through the generated code although their columns stand in
    // another order.
    const auto items = await(db.run([](SqlSession& s) {
        s.insert(DriftQueuePlaybackPanelItemsCompanion{.panelLocalId = 1, .soloByCategory = true});
        return s.select<DriftQueuePlaybackPanelItemsTable>({}, {{"local_id"}});
    }));
    ASSERT_EQ(items.size(), 7u);
    std::vector<bool> inhibitors;
    for (const auto& i : items)
        inhibitors.push_back(i.inhibitor);
    EXPECT_EQ(inhibitors, (std::vector<bool>{true, false, false, false, false, true, false}));
    EXPECT_FALSE(items[0].soloByCategory);
    EXPECT_FALSE(items[0].showLocalId.has_value());
    EXPECT_TRUE(items[6].soloByCategory);
    // The malformed text is kept as it was and reported, not allowed to fail the step.
    EXPECT_EQ(items[4].iconDataJson, QStringLiteral("{not json"));
    EXPECT_TRUE(logs.has(QStringLiteral("not valid JSON"), severityOf(LogLevel::warn)));
    EXPECT_FALSE(logs.has(QStringLiteral("backfill failed"), severityOf(LogLevel::error)));
    t.closeDb();

    kltest::RawDb raw(t.path);
    expectFullSchema(raw);
    EXPECT_EQ(raw.scalar("SELECT group_concat(inhibitor) FROM (SELECT inhibitor FROM "
                         "drift_effects_panel_items ORDER BY local_id)"),
              QStringLiteral("1,0,0"));
    EXPECT_EQ(raw.columns("drift_mutations").last(), QStringLiteral("client_uuid"));
    EXPECT_EQ(raw.scalar("SELECT client_uuid FROM drift_mutations"), QStringLiteral("NULL"));
    EXPECT_EQ(raw.columns("drift_fixtures").last(), QStringLiteral("device_port_index"));
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM drift_panel_item_presets"), QStringLiteral("0"));
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                         "'drift_panel_item_presets' AND sql IS NOT NULL"),
              QStringLiteral("0"));
}

TEST(Migration, FromVersion5AfterAHalfDoneUpgrade) {
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        buildFixture(raw, 5);
        addRowsWithJson(raw);
        // An earlier attempt added the column to one table and stopped before stamping.
        raw.exec(
            "ALTER TABLE \"drift_queue_playback_panel_items\" ADD COLUMN \"inhibitor\" INTEGER NOT "
            "NULL DEFAULT 0 CHECK (\"inhibitor\" IN (0, 1));");
    }
    auto& db = t.open();
    EXPECT_NO_THROW(await(db.customSelect("SELECT 1")));
    t.closeDb();
    kltest::RawDb raw(t.path);
    expectFullSchema(raw);
    EXPECT_EQ(raw.columns("drift_queue_playback_panel_items").count(QStringLiteral("inhibitor")),
              1);
    EXPECT_EQ(raw.scalar("SELECT group_concat(local_id) FROM drift_queue_playback_panel_items "
                         "WHERE inhibitor = 1"),
              QStringLiteral("1,6"));
    EXPECT_EQ(
        raw.scalar(
            "SELECT group_concat(local_id) FROM drift_effects_panel_items WHERE inhibitor = 1"),
        QStringLiteral("1"));
}

TEST(Migration, FromVersion8AddsOnlySoloByCategory) {
    kltest::TempDb t;
    QMap<QString, QStringList> before;
    {
        kltest::RawDb raw(t.path);
        buildFixture(raw, 8);
        addRowsWithJson(raw);
        raw.exec("UPDATE drift_queue_playback_panel_items SET inhibitor = 0"); // no backfill at 8
        for (const sql::TableInfo* tab : AppDatabase::allTables())
            before[tab->name] = raw.columns(tab->name);
    }
    auto& db = t.open();
    await(db.customSelect("SELECT 1"));
    t.closeDb();
    kltest::RawDb raw(t.path);
    expectFullSchema(raw);
    for (const sql::TableInfo* tab : AppDatabase::allTables()) {
        QStringList expected = before[tab->name];
        if (tab->name == QStringLiteral("drift_queue_playback_panel_items"))
            expected << QStringLiteral("solo_by_category");
        EXPECT_EQ(raw.columns(tab->name), expected) << tab->name.toStdString();
    }
    EXPECT_EQ(
        raw.scalar(
            "SELECT COUNT(*) FROM drift_queue_playback_panel_items WHERE solo_by_category = 0"),
        QStringLiteral("6"));
    // Step 6 did not run again.
    EXPECT_EQ(
        raw.scalar("SELECT COUNT(*) FROM drift_queue_playback_panel_items WHERE inhibitor = 1"),
        QStringLiteral("0"));
}

TEST(Migration, FromVersion4KeepsAnExistingPresetTable) {
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        buildFixture(raw, 4);
        raw.exec(DriftPanelItemPresetsTable::info().createStatement());
        raw.exec("INSERT INTO drift_panel_item_presets (name) VALUES ('Mine')");
    }
    auto& db = t.open();
    await(db.customSelect("SELECT 1"));
    t.closeDb();
    kltest::RawDb raw(t.path);
    expectFullSchema(raw);
    EXPECT_EQ(raw.scalar("SELECT name FROM drift_panel_item_presets"), QStringLiteral("Mine"));
}

TEST(Migration, AFailedBackfillIsLoggedAndTheUpgradeGoesOn) {
    LogCapture logs;
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        buildFixture(raw, 5, {QStringLiteral("drift_queue_playback_panel_items")});
        // A cue table without its style column: the first backfill cannot run.
        raw.exec(
            "CREATE TABLE \"drift_queue_playback_panel_items\" (\"local_id\" INTEGER NOT NULL "
            "PRIMARY KEY AUTOINCREMENT, \"panel_local_id\" INTEGER NOT NULL, \"show_local_id\" "
            "INTEGER NULL)");
    }
    auto& db = t.open();
    EXPECT_NO_THROW(await(db.customSelect("SELECT 1")));
    EXPECT_TRUE(
        logs.has(QStringLiteral("v6 inhibitor backfill failed for queue playback panel items"),
                 severityOf(LogLevel::error)));
    EXPECT_FALSE(logs.has(QStringLiteral("v6 inhibitor backfill failed for effects panel items"),
                          severityOf(LogLevel::error)));
    t.closeDb();
    kltest::RawDb raw(t.path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("9"));
    EXPECT_TRUE(raw.columns("drift_queue_playback_panel_items")
                    .contains(QStringLiteral("solo_by_category")));
}

TEST(Migration, AnInterruptedUpgradeLeavesTheFileAsItWasAndRunsAgain) {
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        buildFixture(raw, 1, {QStringLiteral("drift_mutations")});
        raw.exec("INSERT INTO drift_patches (name) VALUES ('P')");
    }
    {
        auto& db = t.open();
        const auto err = awaitError(db.customSelect("SELECT 1"));
        EXPECT_EQ(err.kind(), SqlError::Kind::sqlite); // step 8 finds no drift_mutations
        EXPECT_EQ(awaitError(db.customSelect("SELECT 1")).message(), err.message());
        t.closeDb();
    }
    {
        kltest::RawDb raw(t.path);
        EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("1"));
        EXPECT_FALSE(raw.columns("drift_fixtures").contains(QStringLiteral("device_port_index")));
        raw.exec(DriftMutationsTable::info().createStatement(1));
        for (const auto& e : AppDatabase::allSchemaEntities())
            if (e.kind == SchemaEntity::Kind::index &&
                e.onTable == QStringLiteral("drift_mutations"))
                raw.exec(e.statement);
    }
    auto& db = t.open();
    EXPECT_EQ(await(db.run([](SqlSession& s) { return s.select<DriftPatchesTable>().size(); })),
              1u);
    t.closeDb();
    kltest::RawDb raw(t.path);
    expectFullSchema(raw);
}

TEST(Migration, AnInterruptedCreationIsFinished) {
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        // Version 0 with one of our tables already in place (an index of ours there instead
        // refuses the file: see ForeignFile).
        raw.exec(DriftBrandsTable::info().createStatement());
    }
    auto& db = t.open();
    EXPECT_NO_THROW(await(db.customSelect("SELECT 1")));
    t.closeDb();
    kltest::RawDb raw(t.path);
    expectFullSchema(raw);
}

} // namespace
