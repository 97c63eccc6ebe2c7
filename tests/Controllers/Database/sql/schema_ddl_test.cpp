// The stored schema checked against independently written DDL texts: a fresh file, and a file
// of the first schema version after every upgrade step. The texts here are written out by hand
// on purpose; a change of the table descriptions that alters the stored schema fails here.
#include "Controllers/Database/sql/db_test_support.h"

#include <QRegularExpression>
#include <map>

using namespace kl;
using kltest::await;

namespace {

// The tables as SQLite stores them, in creation order.
const std::pair<const char*, const char*> kTables[] = {
    {"drift_brands",
     "CREATE TABLE \"drift_brands\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"server_id\" INTEGER NULL, \"name\" TEXT NOT NULL, \"updated_on\" INTEGER NULL, "
     "\"esta_manufacturer_code\" INTEGER NULL)"},
    {"drift_mutations",
     "CREATE TABLE \"drift_mutations\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"entity_type\" TEXT NOT NULL, \"operation\" TEXT NOT NULL, "
     "\"entity_local_id\" INTEGER NOT NULL, \"entity_server_id\" INTEGER NULL, "
     "\"payload_json\" TEXT NULL, \"client_uuid\" TEXT NULL, "
     "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
     "CURRENT_TIMESTAMP) AS INTEGER)), \"last_sync_attempt\" INTEGER NULL, "
     "\"sync_attempts\" INTEGER NOT NULL DEFAULT 0, \"last_sync_error\" TEXT NULL, "
     "\"sync_priority\" INTEGER NOT NULL DEFAULT 50, "
     "\"synced\" INTEGER NOT NULL DEFAULT 0 CHECK (\"synced\" IN (0, 1)), "
     "\"superseded\" INTEGER NOT NULL DEFAULT 0 CHECK (\"superseded\" IN (0, 1)), "
     "\"user_id\" TEXT NULL)"},
    {"drift_metadata",
     "CREATE TABLE \"drift_metadata\" (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL, "
     "PRIMARY KEY (\"key\"))"},
    {"drift_patches",
     "CREATE TABLE \"drift_patches\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"server_id\" INTEGER NULL, \"name\" TEXT NOT NULL, \"created_by_id\" TEXT NULL, "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_fixtures",
     "CREATE TABLE \"drift_fixtures\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"server_id\" INTEGER NULL UNIQUE, \"name\" TEXT NOT NULL DEFAULT 'Unnamed', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"active_profile_id\" INTEGER NULL, "
     "\"parent_fixture_id\" INTEGER NULL REFERENCES drift_fixtures (local_id) ON DELETE SET NULL, "
     "\"brand_id\" INTEGER NULL, \"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"starting_dmx_address\" INTEGER NULL, "
     "\"patch_id\" INTEGER NULL REFERENCES drift_patches (local_id) ON DELETE CASCADE, "
     "\"universe\" INTEGER NULL, \"unique_dmx_id\" TEXT NULL, "
     "\"device_mac\" TEXT NULL DEFAULT 'FF:FF:FF:FF:FF:FF', \"device_port_index\" INTEGER NULL, "
     "\"shared\" INTEGER NOT NULL DEFAULT 0 CHECK (\"shared\" IN (0, 1)), "
     "\"is_deprecated\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deprecated\" IN (0, 1)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"verified\" INTEGER NOT NULL DEFAULT 0 CHECK (\"verified\" IN (0, 1)), "
     "\"rdm_device_model\" INTEGER NULL)"},
    {"drift_fixture_profiles",
     "CREATE TABLE \"drift_fixture_profiles\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREME"
     "NT, \"server_id\" INTEGER NULL, \"channels_json\" TEXT NULL, \"color_mode\" TEXT NULL, "
     "\"is_template\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_template\" IN (0, 1)), "
     "\"fixture_id\" INTEGER NULL REFERENCES drift_fixtures (local_id) ON DELETE CASCADE, "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"name\" TEXT NULL, \"shared\" INTEGER NOT NULL DEFAULT 0 CHECK (\"shared\" IN (0, 1)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"verified\" INTEGER NOT NULL DEFAULT 0 CHECK (\"verified\" IN (0, 1)))"},
    {"drift_fixture_groups",
     "CREATE TABLE \"drift_fixture_groups\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREMENT"
     ", \"server_id\" INTEGER NULL, \"name\" TEXT NOT NULL, "
     "\"patch_local_id\" INTEGER NOT NULL REFERENCES drift_patches (local_id) ON DELETE CASCADE, "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_fixture_group_fixtures",
     "CREATE TABLE \"drift_fixture_group_fixtures\" (\"fixture_group_local_id\" INTEGER NOT NULL "
     "REF"
     "ERENCES drift_fixture_groups (local_id) ON DELETE CASCADE, "
     "\"fixture_local_id\" INTEGER NOT NULL REFERENCES drift_fixtures (local_id) ON DELETE CASCADE"
     ", PRIMARY KEY (\"fixture_group_local_id\", \"fixture_local_id\"))"},
    {"drift_channel_names",
     "CREATE TABLE \"drift_channel_names\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"name\" TEXT NOT NULL UNIQUE)"},
    {"drift_shows",
     "CREATE TABLE \"drift_shows\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"server_id\" INTEGER NULL, \"name\" TEXT NOT NULL, "
     "\"bpm_mode\" INTEGER NOT NULL DEFAULT 0 CHECK (\"bpm_mode\" IN (0, 1)), "
     "\"broadcast_mode\" INTEGER NOT NULL DEFAULT 0 CHECK (\"broadcast_mode\" IN (0, 1)), "
     "\"default_universe\" INTEGER NOT NULL DEFAULT 0, "
     "\"default_frame_time\" INTEGER NOT NULL DEFAULT 1000, "
     "\"patch_local_id\" INTEGER NOT NULL REFERENCES drift_patches (local_id) ON DELETE CASCADE, "
     "\"total_time\" INTEGER NOT NULL DEFAULT 0, \"playback_rate\" REAL NOT NULL DEFAULT 1.0, "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_timeline_rows",
     "CREATE TABLE \"drift_timeline_rows\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREMENT,"
     " \"server_id\" INTEGER NULL, "
     "\"show_local_id\" INTEGER NOT NULL REFERENCES drift_shows (local_id) ON DELETE CASCADE, "
     "\"fixture_group_local_id\" INTEGER NULL REFERENCES drift_fixture_groups (local_id) ON DELETE"
     " CASCADE, "
     "\"fixture_local_id\" INTEGER NULL REFERENCES drift_fixtures (local_id) ON DELETE CASCADE, "
     "\"layout_index\" INTEGER NOT NULL DEFAULT 0, \"name\" TEXT NOT NULL DEFAULT '', "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_effects",
     "CREATE TABLE \"drift_effects\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"server_id\" INTEGER NULL, \"name\" TEXT NOT NULL DEFAULT '', "
     "\"type\" TEXT NOT NULL DEFAULT 'generic', \"channel_updates\" TEXT NULL, "
     "\"duration\" INTEGER NOT NULL DEFAULT 1000, "
     "\"sequence_local_id\" INTEGER NULL REFERENCES drift_effects (local_id) ON DELETE CASCADE, "
     "\"sequence_index\" INTEGER NULL, "
     "\"fade_from_local_id\" INTEGER NULL REFERENCES drift_effects (local_id) ON DELETE SET NULL, "
     "\"fade_to_local_id\" INTEGER NULL REFERENCES drift_effects (local_id) ON DELETE SET NULL, "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user')"},
    {"drift_effect_presets",
     "CREATE TABLE \"drift_effect_presets\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREMENT"
     ", \"server_id\" INTEGER NULL UNIQUE, "
     "\"effect_local_id\" INTEGER NOT NULL REFERENCES drift_effects (local_id) ON DELETE CASCADE, "
     "\"name\" TEXT NOT NULL DEFAULT 'Unnamed Preset', \"category\" TEXT NULL, "
     "\"duration\" INTEGER NOT NULL DEFAULT 1000, "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_timeline_frames",
     "CREATE TABLE \"drift_timeline_frames\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREMEN"
     "T, \"server_id\" INTEGER NULL, "
     "\"effect_local_id\" INTEGER NOT NULL REFERENCES drift_effects (local_id) ON DELETE CASCADE, "
     "\"timeline_row_local_id\" INTEGER NOT NULL REFERENCES drift_timeline_rows (local_id) ON DELE"
     "TE CASCADE, \"name\" TEXT NOT NULL DEFAULT '', \"layout_index\" INTEGER NOT NULL DEFAULT 0, "
     "\"duration\" INTEGER NOT NULL DEFAULT 1000, "
     "\"source_preset_local_id\" INTEGER NULL REFERENCES drift_effect_presets (local_id) ON DELETE"
     " SET NULL, \"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_queue_playback_panels",
     "CREATE TABLE \"drift_queue_playback_panels\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOIN"
     "CREMENT, \"server_id\" INTEGER NULL UNIQUE, \"name\" TEXT NOT NULL DEFAULT 'Unnamed Panel', "
     "\"patch_local_id\" INTEGER NOT NULL REFERENCES drift_patches (local_id) ON DELETE CASCADE, "
     "\"panel_u_i_json\" TEXT NULL, \"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_queue_playback_panel_items",
     "CREATE TABLE \"drift_queue_playback_panel_items\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "A"
     "UTOINCREMENT, \"server_id\" INTEGER NULL UNIQUE, "
     "\"panel_local_id\" INTEGER NOT NULL REFERENCES drift_queue_playback_panels (local_id) ON DEL"
     "ETE CASCADE, \"name\" TEXT NOT NULL DEFAULT 'Unnamed Item', "
     "\"type\" TEXT NOT NULL DEFAULT 'fader', \"effects_json\" TEXT NULL, "
     "\"icon_data_json\" TEXT NULL, "
     "\"solo_mode\" INTEGER NOT NULL DEFAULT 0 CHECK (\"solo_mode\" IN (0, 1)), "
     "\"solo_by_category\" INTEGER NOT NULL DEFAULT 0 CHECK (\"solo_by_category\" IN (0, 1)), "
     "\"fade_in_time\" INTEGER NOT NULL DEFAULT 0, \"fade_out_time\" INTEGER NOT NULL DEFAULT 0, "
     "\"category\" TEXT NOT NULL DEFAULT 'Main', "
     "\"fixture_group_local_id\" INTEGER NULL REFERENCES drift_fixture_groups (local_id) ON DELETE"
     " CASCADE, "
     "\"targets_all_fixtures\" INTEGER NOT NULL DEFAULT 0 CHECK (\"targets_all_fixtures\" IN (0, "
     "1)), \"order_index\" INTEGER NOT NULL DEFAULT 0, "
     "\"show_local_id\" INTEGER NULL REFERENCES drift_shows (local_id) ON DELETE SET NULL, "
     "\"inhibitor\" INTEGER NOT NULL DEFAULT 0 CHECK (\"inhibitor\" IN (0, 1)), "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_effects_panels",
     "CREATE TABLE \"drift_effects_panels\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREMENT"
     ", \"server_id\" INTEGER NULL UNIQUE, "
     "\"patch_local_id\" INTEGER NOT NULL REFERENCES drift_patches (local_id) ON DELETE CASCADE, "
     "\"name\" TEXT NOT NULL DEFAULT 'Unnamed Effects Panel', "
     "\"tempo\" INTEGER NOT NULL DEFAULT 60, \"type\" TEXT NOT NULL DEFAULT 'show-queue', "
     "\"repeat\" INTEGER NOT NULL DEFAULT 1, \"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_effects_panel_items",
     "CREATE TABLE \"drift_effects_panel_items\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCR"
     "EMENT, \"server_id\" INTEGER NULL UNIQUE, "
     "\"effects_panel_local_id\" INTEGER NOT NULL REFERENCES drift_effects_panels (local_id) ON DE"
     "LETE CASCADE, "
     "\"effect_local_id\" INTEGER NOT NULL REFERENCES drift_effects (local_id) ON DELETE CASCADE, "
     "\"fixture_local_id\" INTEGER NULL REFERENCES drift_fixtures (local_id) ON DELETE CASCADE, "
     "\"fixture_group_local_id\" INTEGER NULL REFERENCES drift_fixture_groups (local_id) ON DELETE"
     " CASCADE, \"name\" TEXT NOT NULL DEFAULT 'Unnamed Item', "
     "\"layout_index\" INTEGER NOT NULL DEFAULT 0, "
     "\"slider\" INTEGER NOT NULL DEFAULT 0 CHECK (\"slider\" IN (0, 1)), "
     "\"latch\" INTEGER NOT NULL DEFAULT 0 CHECK (\"latch\" IN (0, 1)), \"panel_u_i_json\" TEXT "
     "NULL, "
     "\"inhibitor\" INTEGER NOT NULL DEFAULT 0 CHECK (\"inhibitor\" IN (0, 1)), "
     "\"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_effects_panel_shows",
     "CREATE TABLE \"drift_effects_panel_shows\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCR"
     "EMENT, \"server_id\" INTEGER NULL UNIQUE, "
     "\"effects_panel_local_id\" INTEGER NOT NULL REFERENCES drift_effects_panels (local_id) ON DE"
     "LETE CASCADE, "
     "\"show_local_id\" INTEGER NOT NULL REFERENCES drift_shows (local_id) ON DELETE CASCADE, "
     "\"order_index\" INTEGER NOT NULL DEFAULT 0)"},
    {"drift_playback_files",
     "CREATE TABLE \"drift_playback_files\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCREMENT"
     ", \"server_id\" INTEGER NULL UNIQUE, \"name\" TEXT NOT NULL DEFAULT 'Untitled Playback "
     "File', "
     "\"frame_count\" INTEGER NOT NULL DEFAULT 0, \"filename\" TEXT NOT NULL DEFAULT '', "
     "\"recording_length\" INTEGER NOT NULL DEFAULT 0, \"firebase_id\" TEXT NULL, "
     "\"notes\" TEXT NULL, \"created_by_id\" TEXT NULL DEFAULT 'deleted_user', "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_panel_item_presets",
     "CREATE TABLE \"drift_panel_item_presets\" (\"local_id\" INTEGER NOT NULL PRIMARY KEY "
     "AUTOINCRE"
     "MENT, \"server_id\" INTEGER NULL UNIQUE, \"name\" TEXT NOT NULL DEFAULT 'Unnamed Preset', "
     "\"item_type\" TEXT NOT NULL DEFAULT 'Button', \"panel_u_i_json\" TEXT NULL, "
     "\"channel_updates_json\" TEXT NULL, \"category\" TEXT NULL, "
     "\"created_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
     "\"updated_on\" INTEGER NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
    {"drift_hive_id_map", "CREATE TABLE \"drift_hive_id_map\" (\"entity_type\" TEXT NOT NULL, "
                          "\"hive_id\" INTEGER NOT NULL, \"drift_local_id\" INTEGER NOT NULL, "
                          "PRIMARY KEY (\"entity_type\", \"hive_id\"))"},
};
// The index texts in creation order, 35 of them, which follow the 22 tables in a fresh file. The
// first test compares them by position as well as by text, so a new index belongs at the place
// where the schema creates it, not merely at the end. The column order inside the brackets counts
// too, since it is part of the text. None of these indexes uses a column from kLaterColumns or the
// table drift_panel_item_presets; the upgrade test relies on that, because it creates them all in
// its version-1 file.
const char* const kIndexes[] = {
    "CREATE INDEX idx_brands_server_id ON drift_brands (server_id)",
    "CREATE INDEX idx_mutations_pending ON drift_mutations (synced, superseded, sync_priority, "
    "created_at)",
    "CREATE INDEX idx_mutations_supersede ON drift_mutations (entity_type, operation, "
    "entity_local_id, synced, superseded)",
    "CREATE INDEX idx_profiles_fixture ON drift_fixture_profiles (fixture_id)",
    "CREATE INDEX idx_profiles_server_id ON drift_fixture_profiles (server_id)",
    "CREATE INDEX idx_fixtures_patch ON drift_fixtures (patch_id)",
    "CREATE INDEX idx_fixtures_brand ON drift_fixtures (brand_id)",
    "CREATE INDEX idx_fixtures_parent ON drift_fixtures (parent_fixture_id)",
    "CREATE INDEX idx_patches_server_id ON drift_patches (server_id)",
    "CREATE INDEX idx_fixture_groups_patch ON drift_fixture_groups (patch_local_id)",
    "CREATE INDEX idx_fixture_groups_server_id ON drift_fixture_groups (server_id)",
    "CREATE INDEX idx_group_fixtures_fixture ON drift_fixture_group_fixtures (fixture_local_id)",
    "CREATE INDEX idx_shows_patch ON drift_shows (patch_local_id)",
    "CREATE INDEX idx_shows_server_id ON drift_shows (server_id)",
    "CREATE INDEX idx_timeline_rows_show ON drift_timeline_rows (show_local_id)",
    "CREATE INDEX idx_timeline_rows_fixture_group ON drift_timeline_rows (fixture_group_local_id)",
    "CREATE INDEX idx_timeline_rows_fixture ON drift_timeline_rows (fixture_local_id)",
    "CREATE INDEX idx_timeline_rows_server_id ON drift_timeline_rows (server_id)",
    "CREATE INDEX idx_timeline_frames_row ON drift_timeline_frames (timeline_row_local_id)",
    "CREATE INDEX idx_timeline_frames_effect ON drift_timeline_frames (effect_local_id)",
    "CREATE INDEX idx_timeline_frames_server_id ON drift_timeline_frames (server_id)",
    "CREATE INDEX idx_effects_sequence ON drift_effects (sequence_local_id)",
    "CREATE INDEX idx_effects_fade_from ON drift_effects (fade_from_local_id)",
    "CREATE INDEX idx_effects_fade_to ON drift_effects (fade_to_local_id)",
    "CREATE INDEX idx_effects_server_id ON drift_effects (server_id)",
    "CREATE INDEX idx_effect_presets_effect ON drift_effect_presets (effect_local_id)",
    "CREATE INDEX idx_effect_presets_category ON drift_effect_presets (category)",
    "CREATE INDEX idx_queue_playback_panels_patch ON drift_queue_playback_panels (patch_local_id)",
    "CREATE INDEX idx_queue_playback_panel_items_panel ON drift_queue_playback_panel_items "
    "(panel_local_id)",
    "CREATE INDEX idx_effects_panels_patch ON drift_effects_panels (patch_local_id)",
    "CREATE INDEX idx_effects_panel_items_panel ON drift_effects_panel_items "
    "(effects_panel_local_id)",
    "CREATE INDEX idx_effects_panel_items_effect ON drift_effects_panel_items (effect_local_id)",
    "CREATE INDEX idx_effects_panel_items_fixture ON drift_effects_panel_items (fixture_local_id)",
    "CREATE INDEX idx_effects_panel_items_fixture_group ON drift_effects_panel_items "
    "(fixture_group_local_id)",
    "CREATE INDEX idx_effects_panel_shows_show ON drift_effects_panel_shows (show_local_id)",
};

// Columns that later schema versions added: (table, column) with the definition of each.
struct Added {
    // Must be spelled as in kTables. The upgrade test uses it as a map key, and a name that is not
    // there would quietly start a new, empty entry instead of failing at the lookup.
    const char* table;
    // The bare name without quotes; columnDefinition adds them. The definition itself is not kept
    // here but cut out of the table's text in kTables, so that each one is written down only once.
    const char* column;
};
// The order matters where a table occurs more than once, because each upgrade step appends its
// column behind the earlier ones. drift_queue_playback_panel_items occurs three times and must end
// in show_local_id, inhibitor, solo_by_category after an upgrade, whereas a fresh file has
// solo_by_category far ahead of the other two. A new upgrade step that adds a column needs an
// entry at the end of this list.
const Added kLaterColumns[] = {
    {"drift_fixtures", "device_port_index"},
    {"drift_timeline_frames", "source_preset_local_id"},
    {"drift_queue_playback_panel_items", "show_local_id"},
    {"drift_queue_playback_panel_items", "inhibitor"},
    {"drift_effects_panel_items", "inhibitor"},
    {"drift_queue_playback_panels", "panel_u_i_json"},
    {"drift_mutations", "client_uuid"},
    {"drift_queue_playback_panel_items", "solo_by_category"},
};

// The definition of one column inside a stored CREATE TABLE text.
QString columnDefinition(const QString& createText, const QString& column) {
    // The first bracket in the text is the one that opens the column list, since no table name
    // holds one, and the last character is its closing partner. For drift_channel_names this
    // leaves two definitions, that of "id" and that of "name", with a single separator between
    // them.
    const QString body =
        createText.mid(createText.indexOf(QLatin1Char('(')) + 1).chopped(1); // drop "...(" and ")"
    // Definitions are separated by ", " followed by a quoted name (no definition holds that).
    static const QRegularExpression sep(QStringLiteral(", (?=\"|PRIMARY KEY \\()"));
    // The commas inside a definition do not split it: in CHECK ("synced" IN (0, 1)) the comma is
    // followed by a digit, and in strftime('%s', CURRENT_TIMESTAMP) by a bare word. A composite
    // key such as PRIMARY KEY ("entity_type", "hive_id") is cut in two, but its pieces come after
    // the real columns, and the first match wins. Comparing with both quotes keeps a short name
    // from matching a longer one that begins the same way, as "name" would with "name_x".
    for (const QString& d : body.split(sep))
        if (d.startsWith(QLatin1Char('"') + column + QLatin1Char('"'))) return d;
    // An empty result means that the table has no such column. The callers do not test for it, so
    // they must ask only for columns that the text holds.
    return {};
}

// Takes the text by value and edits that copy, so the caller's string stays as it was until the
// result is assigned back. This turns a current table text into the one that the table had before
// the column existed.
QString withoutColumn(QString createText, const QString& column) {
    // The definition is looked up in the very text that is being cut, which lets the function be
    // applied repeatedly to one table: the second and third columns of
    // drift_queue_playback_panel_items are found in the text already shortened by the calls
    // before.
    const QString d = columnDefinition(createText, column);
    // The leading separator goes together with the definition, so the neighbours stay joined by
    // exactly one. In drift_fixtures the text , "device_port_index" INTEGER NULL disappears and
    // "shared" follows directly on "device_mac". Two conditions hold for this: the column is not
    // the first of its table, as that one has no separator before it, and it exists, as an empty
    // definition would make every ", " in the text match.
    createText.remove(QStringLiteral(", ") + d);
    return createText;
}

// Returns one row per stored object, with the type at index 0, the name at 1 and the SQL text at
// 2; both tests address the rows by these positions.
std::vector<std::vector<QString>> storedSchema(const QString& path) {
    // Opens the file on its own, apart from the database classes under test, so the result shows
    // what is really in the file. Both tests close their database before they call this.
    kltest::RawDb raw(path);
    // The indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY have no SQL text and drop
    // out through the NULL test. sqlite_sequence does have a text, but SQLite creates it for
    // AUTOINCREMENT, so it is left out by name. Ordering by rowid gives the creation order in a
    // file from which nothing was dropped, and the position checks of the first test depend on it.
    return raw.rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                    "name <> 'sqlite_sequence' ORDER BY rowid");
}

// Walks the stored objects with one running index, first through the tables and then through the
// indexes, so that a changed text, a changed order and an extra or absent object all fail.
TEST(SchemaReview, AFreshFileStoresExactlyTheDeclaredSchema) {
    kltest::TempDb t;
    // The file is only worth reading once the schema is in it. Waiting for a trivial query makes
    // sure that the database has opened and answered before it is closed again.
    await(t.open().customSelect(QStringLiteral("SELECT 1")));
    t.closeDb();
    const auto stored = storedSchema(t.path);
    // An ASSERT and not an EXPECT, because the loops below index into the rows without a bounds
    // check. With 22 tables and 35 indexes the file must hold 57 objects; with fewer, the index
    // would run past the end.
    ASSERT_EQ(stored.size(), std::size(kTables) + std::size(kIndexes));
    // Shared by both loops and not reset between them: the tables take positions 0 to 21 and the
    // indexes 22 to 56.
    std::size_t i = 0;
    for (const auto& [name, text] : kTables) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored[i][0], QStringLiteral("table"));
        EXPECT_EQ(stored[i][1], QString::fromLatin1(name));
        // Compared character by character, so a different default, a reordered column or even a
        // changed space counts as a difference. This is stricter than comparing the column lists,
        // which would not show a lost CHECK or REFERENCES clause.
        EXPECT_EQ(stored[i][2], QString::fromLatin1(text));
        ++i;
    }
    for (const char* text : kIndexes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(stored[i][0], QStringLiteral("index"));
        // The index name needs no check of its own, as it is part of the text.
        EXPECT_EQ(stored[i][2], QString::fromLatin1(text));
        ++i;
    }
    kltest::RawDb raw(t.path);
    // A fresh file must carry the current version at once; with a lower number, the next opening
    // would take it for an old file and run upgrade steps on tables that already have the columns.
    // The number rises with each new schema version, here and in the upgrade test.
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("9"));
}

// A file of version 1 (no later column, no preset table) ends up with every added column at
// the end of its table, defined exactly as in a fresh file, and the preset table created.
TEST(SchemaReview, AnUpgradedFileGainsTheLaterColumnsWithTheirFullDefinitions) {
    kltest::TempDb t;
    // Table name to version-1 text. It starts as a copy of the current texts and then loses the
    // later columns, which spares a second handwritten set of tables.
    std::map<QString, QString> v1;
    for (const auto& [name, text] : kTables)
        v1[QString::fromLatin1(name)] = QString::fromLatin1(text);
    // Each pass stores the shortened text back, so several columns of one table are removed one
    // after the other. For drift_queue_playback_panel_items three passes take out show_local_id,
    // inhibitor and solo_by_category.
    for (const Added& a : kLaterColumns)
        v1[a.table] = withoutColumn(v1[a.table], a.column);
    {
        // Writes the old file directly, without the database classes, which would create the
        // current schema instead. The surrounding block ends the life of this connection before
        // the database opens the same file.
        kltest::RawDb raw(t.path);
        // drift_panel_item_presets is skipped because an upgrade step has to create it. The
        // remaining 21 tables are written in their usual order.
        for (const auto& [name, text] : kTables)
            if (QString::fromLatin1(name) != QStringLiteral("drift_panel_item_presets"))
                raw.exec(v1[QString::fromLatin1(name)]);
        // All indexes go into the old file too, which works because each of them needs only tables
        // and columns of version 1. An index on a later column would make this loop fail, and
        // would then have to be left out here and created by an upgrade step.
        for (const char* text : kIndexes)
            raw.exec(QString::fromLatin1(text));
        // The version number is what marks the file as old. A new SQLite file has 0 here, so
        // without this line the file would not be recognisable as version 1.
        raw.exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    // Opening the file runs the upgrade from version 1 to 9, and the awaited query makes sure it
    // is finished before the file is closed and examined.
    await(t.open().customSelect(QStringLiteral("SELECT 1")));
    t.closeDb();

    // The expected text of each table: the version-1 text with the added definitions appended
    // in the order of the upgrade steps.
    std::map<QString, QString> expected = v1;
    // Follows the same list that removed the columns, but now appends them, so the list order
    // becomes the column order at the end of each table.
    for (const Added& a : kLaterColumns) {
        // The full text from kTables, since the version-1 text no longer holds the column whose
        // definition is wanted.
        QString fresh;
        for (const auto& [name, text] : kTables)
            if (QString::fromLatin1(name) == QString::fromLatin1(a.table))
                fresh = QString::fromLatin1(text);
        // A reference into the map, so that a second or third column of the same table is added to
        // the text already extended, not to the version-1 text.
        QString& e = expected[a.table];
        // SQLite's ALTER TABLE ADD COLUMN puts the new definition before the closing bracket of
        // the stored text, and this does the same by hand. For drift_fixtures the text ends in
        // "rdm_device_model" INTEGER NULL) and becomes "rdm_device_model" INTEGER NULL,
        // "device_port_index" INTEGER NULL) after the step.
        e = e.chopped(1) + QStringLiteral(", ") + columnDefinition(fresh, a.column) +
            QLatin1Char(')');
    }
    const auto stored = storedSchema(t.path);
    // Looked up by name and not by position as in the first test: drift_panel_item_presets is
    // created last here, behind the indexes, while kTables has it before drift_hive_id_map.
    std::map<QString, QString> byName;
    for (const auto& r : stored)
        byName[r[1]] = r[2];
    for (const auto& [name, text] : kTables) {
        SCOPED_TRACE(name);
        const QString n = QString::fromLatin1(name);
        // This table comes whole from its upgrade step, so it must match the fresh text with its
        // columns in the declared order. A table missing from the file gives an empty text in
        // byName and fails the comparison instead of ending the test.
        if (n == QStringLiteral("drift_panel_item_presets"))
            EXPECT_EQ(byName[n], QString::fromLatin1(text));
        else
            EXPECT_EQ(byName[n], expected[n]);
    }
    // The loop above looks only at tables it knows by name. The count adds that the upgrade left
    // no helper table behind and lost no index: 21 tables and 35 indexes from the old file and the
    // one new table make 57.
    EXPECT_EQ(stored.size(), std::size(kTables) + std::size(kIndexes));
    kltest::RawDb raw(t.path);
    // Shows that the upgrade also recorded its result; otherwise the next opening would add the
    // same columns again and fail on the duplicates.
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("9"));
}

} // namespace
