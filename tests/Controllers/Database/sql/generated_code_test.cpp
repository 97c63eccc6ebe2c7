// The generated table code: DDL text, members, validation, text and JSON forms, equality.
#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Database/sql/util/chunked_iterable.h"

#include <gtest/gtest.h>

using namespace kl;
using kl::sql::SqlError;

namespace {

const QString kNow = QStringLiteral("DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");

TEST(GeneratedCode, CreateStatementsMatchTheSchema) {
    EXPECT_EQ(
        DriftMetadataTable::info().createStatement(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"drift_metadata\" (\"key\" TEXT NOT NULL, "
                       "\"value\" TEXT NOT NULL, PRIMARY KEY (\"key\"));"));
    EXPECT_EQ(
        DriftHiveIdMapTable::info().createStatement(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"drift_hive_id_map\" (\"entity_type\" TEXT "
                       "NOT NULL, \"hive_id\" INTEGER NOT NULL, \"drift_local_id\" INTEGER NOT "
                       "NULL, PRIMARY KEY (\"entity_type\", \"hive_id\"));"));
    EXPECT_EQ(DriftFixtureGroupFixturesTable::info().createStatement(),
              QStringLiteral(
                  "CREATE TABLE IF NOT EXISTS \"drift_fixture_group_fixtures\" "
                  "(\"fixture_group_local_id\" INTEGER NOT NULL REFERENCES drift_fixture_groups "
                  "(local_id) ON DELETE CASCADE, \"fixture_local_id\" INTEGER NOT NULL REFERENCES "
                  "drift_fixtures (local_id) ON DELETE CASCADE, PRIMARY KEY "
                  "(\"fixture_group_local_id\", \"fixture_local_id\"));"));
    EXPECT_EQ(
        DriftShowsTable::info().createStatement(),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"drift_shows\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
            "AUTOINCREMENT, \"server_id\" INTEGER NULL, \"name\" TEXT NOT NULL, \"bpm_mode\" "
            "INTEGER "
            "NOT NULL DEFAULT 0 CHECK (\"bpm_mode\" IN (0, 1)), \"broadcast_mode\" INTEGER NOT "
            "NULL "
            "DEFAULT 0 CHECK (\"broadcast_mode\" IN (0, 1)), \"default_universe\" INTEGER NOT NULL "
            "DEFAULT 0, \"default_frame_time\" INTEGER NOT NULL DEFAULT 1000, \"patch_local_id\" "
            "INTEGER NOT NULL REFERENCES drift_patches (local_id) ON DELETE CASCADE, "
            "\"total_time\" "
            "INTEGER NOT NULL DEFAULT 0, \"playback_rate\" REAL NOT NULL DEFAULT 1.0, "
            "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', \"created_on\" INTEGER NULL %1, "
            "\"updated_on\" INTEGER NULL %1);")
            .arg(kNow));
    EXPECT_EQ(
        DriftMutationsTable::info().createStatement(),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"drift_mutations\" (\"id\" INTEGER NOT NULL PRIMARY KEY "
            "AUTOINCREMENT, \"entity_type\" TEXT NOT NULL, \"operation\" TEXT NOT NULL, "
            "\"entity_local_id\" INTEGER NOT NULL, \"entity_server_id\" INTEGER NULL, "
            "\"payload_json\" TEXT NULL, \"client_uuid\" TEXT NULL, \"created_at\" INTEGER NOT "
            "NULL "
            "%1, \"last_sync_attempt\" INTEGER NULL, \"sync_attempts\" INTEGER NOT NULL DEFAULT 0, "
            "\"last_sync_error\" TEXT NULL, \"sync_priority\" INTEGER NOT NULL DEFAULT 50, "
            "\"synced\" INTEGER NOT NULL DEFAULT 0 CHECK (\"synced\" IN (0, 1)), \"superseded\" "
            "INTEGER NOT NULL DEFAULT 0 CHECK (\"superseded\" IN (0, 1)), \"user_id\" TEXT NULL);")
            .arg(kNow));
    EXPECT_EQ(
        DriftChannelNamesTable::info().createStatement(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"drift_channel_names\" (\"id\" INTEGER NOT "
                       "NULL PRIMARY KEY AUTOINCREMENT, \"name\" TEXT NOT NULL UNIQUE);"));
    EXPECT_EQ(
        DriftTimelineFramesTable::info()
            .column(QStringLiteral("source_preset_local_id"))
            ->definition(),
        QStringLiteral("\"source_preset_local_id\" INTEGER NULL REFERENCES drift_effect_presets "
                       "(local_id) ON DELETE SET NULL"));
}

// A column's constraint names the table it points into and what a delete there does to it;
// only a whole REFERENCES clause counts, and the delete rule only right after it.
TEST(GeneratedCode, ReferencesAreReadFromTheConstraint) {
    using sql::OnDelete;
    struct Case {
        const char* constraint;
        const char* table;
        OnDelete onDelete;
    };
    const Case cases[] = {
        {KL_REF_CASCADE("drift_patches"), "drift_patches", OnDelete::cascade},
        {KL_REF_SET_NULL("drift_effect_presets"), "drift_effect_presets", OnDelete::setNull},
        {"REFERENCES drift_shows(local_id)", "drift_shows", OnDelete::none},
        {"UNIQUE REFERENCES  drift_shows \t(local_id)  ON DELETE CASCADE", "drift_shows",
         OnDelete::cascade},
        {"REFERENCES drift_shows (local_id) ON DELETE RESTRICT", "drift_shows", OnDelete::none},
        {"REFERENCES drift_shows (local_id) ON DELETE NO ACTION", "drift_shows", OnDelete::none},
        {"REFERENCES drift_shows (local_id)ON DELETE CASCADE", "drift_shows", OnDelete::none},
        {"REFERENCES (local_id) REFERENCES drift_fixtures (local_id) ON DELETE SET NULL",
         "drift_fixtures", OnDelete::setNull},
        {"REFERENCES drift_shows (local_id", "", OnDelete::none},
        {"REFERENCESdrift_shows (local_id)", "", OnDelete::none},
        {"CHECK (x > 0)", "", OnDelete::none},
        {"", "", OnDelete::none},
    };
    for (const Case& c : cases) {
        const auto column =
            sql::makeColumn("x", "x", sql::ColumnType::integer, true, {}, c.constraint, 1);
        EXPECT_EQ(column.referencedTable, QString::fromLatin1(c.table)) << c.constraint;
        EXPECT_EQ(column.onDelete, c.onDelete) << c.constraint;
    }
    const auto* row = DriftTimelineRowsTable::info().column(QStringLiteral("show_local_id"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->referencedTable, QStringLiteral("drift_shows"));
    EXPECT_EQ(row->onDelete, OnDelete::cascade);
}

struct FamilyCase {
    const sql::TableInfo& info;
    const char* rowClass;
    const char* companionClass;
    std::size_t columns;
    QStringList required;
    bool rowid;
};

TEST(GeneratedCode, FamiliesHaveTheirColumnsAndRequiredMembers) {
    const std::vector<FamilyCase> cases{
        {DriftBrandsTable::info(),
         DriftBrand::className,
         DriftBrandsCompanion::className,
         5,
         {"name"},
         false},
        {DriftMutationsTable::info(),
         DriftMutation::className,
         DriftMutationsCompanion::className,
         15,
         {"entityType", "operation", "entityLocalId"},
         false},
        {DriftMetadataTable::info(),
         DriftMetadataData::className,
         DriftMetadataCompanion::className,
         2,
         {"key", "value"},
         true},
        {DriftPatchesTable::info(),
         DriftPatche::className,
         DriftPatchesCompanion::className,
         6,
         {"name"},
         false},
        {DriftFixturesTable::info(),
         DriftFixture::className,
         DriftFixturesCompanion::className,
         19,
         {},
         false},
        {DriftFixtureProfilesTable::info(),
         DriftFixtureProfile::className,
         DriftFixtureProfilesCompanion::className,
         12,
         {},
         false},
        {DriftFixtureGroupsTable::info(),
         DriftFixtureGroup::className,
         DriftFixtureGroupsCompanion::className,
         5,
         {"name", "patchLocalId"},
         false},
        {DriftFixtureGroupFixturesTable::info(),
         DriftFixtureGroupFixture::className,
         DriftFixtureGroupFixturesCompanion::className,
         2,
         {"fixtureGroupLocalId", "fixtureLocalId"},
         true},
        {DriftChannelNamesTable::info(),
         DriftChannelName::className,
         DriftChannelNamesCompanion::className,
         2,
         {"name"},
         false},
        {DriftShowsTable::info(),
         DriftShow::className,
         DriftShowsCompanion::className,
         13,
         {"name", "patchLocalId"},
         false},
        {DriftTimelineRowsTable::info(),
         DriftTimelineRow::className,
         DriftTimelineRowsCompanion::className,
         9,
         {"showLocalId"},
         false},
        {DriftEffectsTable::info(),
         DriftEffect::className,
         DriftEffectsCompanion::className,
         11,
         {},
         false},
        {DriftEffectPresetsTable::info(),
         DriftEffectPreset::className,
         DriftEffectPresetsCompanion::className,
         8,
         {"effectLocalId"},
         false},
        {DriftTimelineFramesTable::info(),
         DriftTimelineFrame::className,
         DriftTimelineFramesCompanion::className,
         10,
         {"effectLocalId", "timelineRowLocalId"},
         false},
        {DriftQueuePlaybackPanelsTable::info(),
         DriftQueuePlaybackPanel::className,
         DriftQueuePlaybackPanelsCompanion::className,
         8,
         {"patchLocalId"},
         false},
        {DriftQueuePlaybackPanelItemsTable::info(),
         DriftQueuePlaybackPanelItem::className,
         DriftQueuePlaybackPanelItemsCompanion::className,
         20,
         {"panelLocalId"},
         false},
        {DriftEffectsPanelsTable::info(),
         DriftEffectsPanel::className,
         DriftEffectsPanelsCompanion::className,
         10,
         {"patchLocalId"},
         false},
        {DriftEffectsPanelItemsTable::info(),
         DriftEffectsPanelItem::className,
         DriftEffectsPanelItemsCompanion::className,
         15,
         {"effectsPanelLocalId", "effectLocalId"},
         false},
        {DriftEffectsPanelShowsTable::info(),
         DriftEffectsPanelShow::className,
         DriftEffectsPanelShowsCompanion::className,
         5,
         {"effectsPanelLocalId", "showLocalId"},
         false},
        {DriftPlaybackFilesTable::info(),
         DriftPlaybackFile::className,
         DriftPlaybackFilesCompanion::className,
         11,
         {},
         false},
        {DriftPanelItemPresetsTable::info(),
         DriftPanelItemPreset::className,
         DriftPanelItemPresetsCompanion::className,
         9,
         {},
         false},
        {DriftHiveIdMapTable::info(),
         DriftHiveIdMapData::className,
         DriftHiveIdMapCompanion::className,
         3,
         {"entityType", "hiveId", "driftLocalId"},
         true},
    };
    ASSERT_EQ(cases.size(), AppDatabase::allTables().size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.info.name.toStdString());
        EXPECT_EQ(AppDatabase::allTables()[i], &c.info) << "creation order";
        EXPECT_EQ(c.info.columns.size(), c.columns);
        QStringList required;
        for (const auto& col : c.info.columns)
            if (col.requiredAtInsert()) required << col.member;
        EXPECT_EQ(required, c.required);
        EXPECT_EQ(c.info.hasRowid, c.rowid);
        EXPECT_EQ(QString::fromLatin1(c.companionClass),
                  c.info.declaredName + QStringLiteral("Companion"));
        Q_UNUSED(c.rowClass);
    }
    EXPECT_EQ(QString::fromLatin1(DriftPatche::className), QStringLiteral("DriftPatche"));
    EXPECT_EQ(
        DriftQueuePlaybackPanelsTable::info().column(QStringLiteral("panel_u_i_json"))->member,
        QStringLiteral("panelUIJson"));
}

TEST(GeneratedCode, CompanionTellsAbsentFromNull) {
    DriftShowsCompanion c{
        .name = QStringLiteral("Show"), .patchLocalId = 3, .createdById = std::nullopt};
    EXPECT_TRUE(c.localId.isAbsent());
    EXPECT_TRUE(c.createdById.present());
    EXPECT_TRUE(c.createdById.isNull());
    const auto cols = c.columnValues();
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].first, QStringLiteral("name"));
    EXPECT_EQ(cols[1].first, QStringLiteral("patch_local_id"));
    EXPECT_EQ(cols[2].first, QStringLiteral("created_by_id"));
    EXPECT_TRUE(sql::isNull(cols[2].second));

    // copyWith replaces what it sets and keeps the rest.
    const auto d = c.copyWith([](DriftShowsCompanion& x) { x.localId = 7; });
    EXPECT_EQ(d.localId.value(), 7);
    EXPECT_TRUE(d.createdById.isNull());
    EXPECT_EQ(d.name.value(), QStringLiteral("Show"));
}

TEST(GeneratedCode, TextForms) {
    DriftMetadataCompanion c{.key = QStringLiteral("current_user_id"),
                             .value = QStringLiteral("abc")};
    EXPECT_EQ(c.toString(),
              QStringLiteral("DriftMetadataCompanion(key: Value(current_user_id), value: "
                             "Value(abc), rowid: Value.absent())"));
    DriftBrandsCompanion b{.serverId = std::nullopt};
    EXPECT_EQ(b.toString(),
              QStringLiteral("DriftBrandsCompanion(localId: Value.absent(), serverId: "
                             "Value(null), name: Value.absent(), updatedOn: "
                             "Value.absent(), estaManufacturerCode: Value.absent())"));

    const QDateTime t(QDate(2025, 1, 31), QTime(10, 0));
    DriftMetadataData row{.key = QStringLiteral("last_full_sync"), .value = QStringLiteral("x")};
    EXPECT_EQ(row.toString(), QStringLiteral("DriftMetadataData(key: last_full_sync, value: x)"));
    DriftBrand brand{.localId = 4, .name = QStringLiteral("Acme"), .updatedOn = t};
    EXPECT_EQ(brand.toString(), QStringLiteral("DriftBrand(localId: 4, serverId: null, name: Acme, "
                                               "updatedOn: 2025-01-31T10:00:00.000, "
                                               "estaManufacturerCode: null)"));
}

TEST(GeneratedCode, JsonFormKeepsColumnOrderAndMemberNames) {
    DriftMutation m{.id = 1,
                    .entityType = QStringLiteral("show"),
                    .operation = QStringLiteral("create"),
                    .entityLocalId = 5,
                    .createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000),
                    .synced = true};
    const auto j = m.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "entityType", "operation", "entityLocalId", "entityServerId",
                        "payloadJson", "clientUuid", "createdAt", "lastSyncAttempt", "syncAttempts",
                        "lastSyncError", "syncPriority", "synced", "superseded", "userId"}));
    EXPECT_EQ(j["createdAt"], 1700000000000);
    EXPECT_EQ(j["synced"], true);
    EXPECT_TRUE(j["entityServerId"].is_null());
}

TEST(GeneratedCode, RowEqualityAndHashCoverEveryMember) {
    DriftFixture a{.localId = 1,
                   .name = QStringLiteral("Par"),
                   .updatedOn = QDateTime::fromMSecsSinceEpoch(1000000)};
    DriftFixture b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.updatedOn = QDateTime::fromMSecsSinceEpoch(2000000);
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(GeneratedCode, ValidationRefusesMissingAndNullMembers) {
    DriftMetadataTable table;
    auto bad = table.validateIntegrity(DriftMetadataCompanion{.key = QStringLiteral("k")}, true);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].member, QStringLiteral("value"));
    EXPECT_EQ(bad[0].reason, QStringLiteral("missing"));
    // An update may leave required members out, but may not set them to null.
    EXPECT_TRUE(table.validateIntegrity(DriftMetadataCompanion{.value = QStringLiteral("v")}, false)
                    .empty());
    bad = table.validateIntegrity(DriftMetadataCompanion{.value = std::nullopt}, false);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].member, QStringLiteral("value"));
    // A table without required columns checks nulls only.
    EXPECT_TRUE(DriftFixturesTable().validateIntegrity(DriftFixturesCompanion{}, true).empty());
    EXPECT_EQ(DriftFixturesTable()
                  .validateIntegrity(DriftFixturesCompanion{.name = std::nullopt}, true)
                  .size(),
              1u);
    try {
        sql::checkIntegrity(DriftShowsCompanion{}, true);
        FAIL();
    } catch (const SqlError& e) {
        EXPECT_EQ(e.kind(), SqlError::Kind::invalidData);
        ASSERT_EQ(e.invalidMembers().size(), 2u);
        EXPECT_EQ(e.invalidMembers()[0].member, QStringLiteral("name"));
        EXPECT_EQ(e.invalidMembers()[1].member, QStringLiteral("patchLocalId"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("DriftShowsCompanion(")));
    }
}

TEST(GeneratedCode, MapReadsByColumnNameAndRefusesNullInNonNullable) {
    sql::SqlResult r;
    r.columns = {QStringLiteral("s.key"), QStringLiteral("s.value")};
    r.rows.push_back({QString(QStringLiteral("k")), QString(QStringLiteral("v"))});
    r.rows.push_back({QString(QStringLiteral("k")), std::monostate{}});
    DriftMetadataTable t;
    const auto row = t.map(sql::SqlRow(r, 0), QStringLiteral("s"));
    EXPECT_EQ(row.value, QStringLiteral("v"));
    EXPECT_THROW(t.map(sql::SqlRow(r, 1), QStringLiteral("s")), SqlError);
    EXPECT_EQ(t.createAlias(QStringLiteral("excluded")).aliasedName(), QStringLiteral("excluded"));
    EXPECT_EQ(t.createAlias(QStringLiteral("excluded")).actualName(),
              QStringLiteral("drift_metadata"));
}

TEST(GeneratedCode, RowToCompanionAndColumns) {
    DriftBrand b{.localId = 2, .name = QStringLiteral("Acme")};
    EXPECT_EQ(b.toColumns(true).size(), 2u);  // nullable members without value left out
    EXPECT_EQ(b.toColumns(false).size(), 5u); // written as NULL
    const auto c = b.toCompanion(false);
    EXPECT_TRUE(c.serverId.isNull());
    EXPECT_TRUE(b.toCompanion(true).serverId.isAbsent());
}

TEST(Chunked, CutsIntoListsOfAtMost500) {
    std::vector<qint64> ids(1001);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = qint64(i);
    std::vector<std::size_t> sizes;
    qint64 next = 0;
    bool ordered = true;
    for (const auto& chunk : chunked(ids)) {
        sizes.push_back(chunk.size());
        for (qint64 v : chunk)
            ordered = ordered && v == next++;
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 1}));
    EXPECT_TRUE(ordered);

    std::vector<qint64> five(500, 1);
    std::size_t n = 0;
    for (const auto& chunk : chunked(five))
        n += chunk.size() == 500 ? 1 : 100;
    EXPECT_EQ(n, 1u);

    std::vector<qint64> none;
    EXPECT_TRUE(chunked(none).begin() == chunked(none).end());
}

} // namespace
