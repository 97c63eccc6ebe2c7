// The admin page's SQL tab against a real SQLite file: what a typed statement may do (only
// read, one statement, no extension, no PRAGMA assignment), on a read-only connection of its
// own, and the tab's texts around it.
#include "Controllers/Database/sql/read_only_query.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Pages/Settings/drift_debug_page.h"
#include "support/qt_wait.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kl;
using kltest::await;

namespace {

struct SqlDb : ::testing::Test {
    kltest::RepoDb db;
    void SetUp() override {
        db.patch(QStringLiteral("Stage"));
        await(db.c().brandRepo->upsert(BrandSnapshot{.name = QStringLiteral("Acme")},
                                       WriteSource::server));
    }
    QString path() { return db.path; }
};

TEST_F(SqlDb, OnlyOneReadingStatementRuns) {
    struct Case {
        const char* sql;
        bool runs;
    };
    const Case cases[] = {
        {"SELECT name FROM drift_brands", true},
        {"select name from drift_brands;", true},
        {"SELECT 1;  \n ", true},
        {"PRAGMA table_info(drift_fixtures)", true},
        {"PRAGMA user_version", true},
        {"PRAGMA foreign_key_check", true},
        // PRAGMA assignments, in both spellings
        {"PRAGMA user_version = 42", false},
        {"PRAGMA journal_mode = DELETE", false},
        {"PRAGMA foreign_keys = OFF", false},
        {"PRAGMA user_version(42)", false},
        {"PRAGMA writable_schema = 1", false},
        {"PRAGMA optimize", false},
        // a second statement after the first
        {"SELECT 1; DELETE FROM drift_brands", false},
        {"SELECT 1; PRAGMA user_version = 42", false},
        {"SELECT 1;SELECT 2", false},
        // attaching another file, loading code
        {"ATTACH DATABASE 'other.db' AS other", false},
        {"SELECT load_extension('/tmp/libnothing.so')", false},
        // writes and schema changes
        {"UPDATE drift_brands SET name = 'x'", false},
        {"DELETE FROM drift_brands", false},
        {"INSERT INTO drift_brands(name) VALUES ('x')", false},
        {"REPLACE INTO drift_brands(local_id, name) VALUES (1, 'x')", false},
        {"CREATE TABLE t(x)", false},
        {"CREATE TEMP TABLE t(x)", false},
        {"DROP TABLE drift_brands", false},
        {"WITH b AS (SELECT 1) DELETE FROM drift_brands", false},
        {"BEGIN IMMEDIATE", false},
        {"VACUUM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.runs) {
            EXPECT_NO_THROW(sql::runReadOnlyNow(path(), QString::fromUtf8(c.sql)));
        } else {
            EXPECT_ANY_THROW(sql::runReadOnlyNow(path(), QString::fromUtf8(c.sql)));
        }
    }
    // Nothing changed, nothing was made beside the database.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT name FROM drift_brands")), QStringLiteral("Acme"));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")), QStringLiteral("9"));
    EXPECT_FALSE(QFile::exists(db.dir.filePath(QStringLiteral("other.db"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("other.db")));
}

TEST_F(SqlDb, AReadGivesColumnsAndTypedValues) {
    const auto r = sql::runReadOnlyNow(
        path(), QStringLiteral("SELECT name, 7 AS n, 1.5 AS f, NULL AS z FROM drift_brands"));
    EXPECT_EQ(r.columns, (QStringList{"name", "n", "f", "z"}));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("Acme"));
    EXPECT_EQ(r.rows[0][1].toLongLong(), 7);
    EXPECT_DOUBLE_EQ(r.rows[0][2].toDouble(), 1.5);
    EXPECT_TRUE(r.rows[0][3].isNull());
    // Refusals say why; SQLite's own errors keep SQLite's text.
    try {
        sql::runReadOnlyNow(path(), QStringLiteral("SELECT 1; SELECT 2"));
        ADD_FAILURE();
    } catch (const sql::ReadOnlyRefused& e) {
        EXPECT_STREQ(e.what(), "only one statement may be run at a time");
    }
    try {
        sql::runReadOnlyNow(path(), QStringLiteral("SELECT * FROM no_such_table"));
        ADD_FAILURE();
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table")));
    }
}

struct SqlTab : SqlDb {
    QString snack;
    AdminServices services() {
        AdminServices s;
        s.cache = &db.c();
        s.snack = [this](const QString& t) { snack = t; };
        s.setClipboard = [this](const QString& t) { clipboard = t; };
        return s;
    }
    QString clipboard;
    void run(SqlTabState& tab, const QString& q) {
        tab.setQuery(q);
        tab.runQuery();
        ASSERT_TRUE(kltest::waitFor([&] { return !tab.running(); }));
    }
};

TEST_F(SqlTab, RefusesByItsFirstWordAndRunsTrimmedStatements) {
    SqlTabState tab(services());
    run(tab, QStringLiteral("   "));
    EXPECT_EQ(tab.error(), QString());
    EXPECT_EQ(tab.timingText(), QString()); // nothing ran

    for (const char* q : {"WITH x AS (SELECT 1) SELECT * FROM x", "EXPLAIN SELECT 1",
                          "UPDATE drift_brands SET name = 'x'"}) {
        run(tab, QString::fromUtf8(q));
        EXPECT_EQ(tab.error(), SqlTabState::refusedText) << q;
    }
    run(tab, QStringLiteral("  select name, null as gone from drift_brands  "));
    EXPECT_EQ(tab.error(), QString());
    EXPECT_EQ(tab.columns(), (QStringList{"name", "gone"}));
    EXPECT_EQ(tab.rows().at(0).toStringList(), (QStringList{"Acme", "null"}));
    EXPECT_TRUE(tab.timingText().endsWith(QStringLiteral("ms | 1 rows")));
    tab.copyResults();
    EXPECT_EQ(clipboard,
              QStringLiteral("[\n  {\n    \"name\": \"Acme\",\n    \"gone\": null\n  }\n]"));
    EXPECT_EQ(snack, QStringLiteral("Results copied to clipboard"));

    // A SELECT that sneaks a write behind it is refused by the connection, and the previous
    // results stay.
    run(tab, QStringLiteral("SELECT 1; DELETE FROM drift_brands"));
    EXPECT_EQ(tab.error(), QStringLiteral("only one statement may be run at a time"));
    EXPECT_EQ(tab.rows().size(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM drift_brands")), QStringLiteral("1"));

    run(tab, QStringLiteral("SELECT * FROM drift_brands WHERE name = 'none'"));
    EXPECT_TRUE(tab.noResults());
    EXPECT_TRUE(tab.timingText().endsWith(QStringLiteral("ms | 0 rows")));
    run(tab, QStringLiteral("SELECT * FROM nowhere"));
    EXPECT_TRUE(tab.error().contains(QStringLiteral("no such table")));
}

TEST_F(SqlTab, OrphanedDataFindsAFixtureWhosePatchIsGone) {
    SqlTabState tab(services());
    const auto& presets = SqlTabState::presets();
    ASSERT_EQ(presets.size(), 8u);
    int orphaned = -1;
    for (int i = 0; i < int(presets.size()); ++i)
        if (presets[std::size_t(i)].label == QStringLiteral("Orphaned Data")) orphaned = i;
    ASSERT_GE(orphaned, 0);
    EXPECT_EQ(presets[std::size_t(orphaned)].statement.count(QLatin1Char('\n')), 15);

    tab.choosePreset(orphaned);
    ASSERT_TRUE(kltest::waitFor([&] { return !tab.running(); }));
    EXPECT_EQ(tab.error(), QString());
    EXPECT_TRUE(tab.noResults());

    const std::int64_t patch = db.patch(QStringLiteral("Temp"));
    const std::int64_t fx = db.fixture(patch, QStringLiteral("Lost Spot"));
    kltest::RawDb(db.path).exec(
        QStringLiteral("PRAGMA foreign_keys = OFF; DELETE FROM drift_patches WHERE local_id = %1")
            .arg(patch));
    tab.choosePreset(orphaned);
    ASSERT_TRUE(kltest::waitFor([&] { return !tab.running(); }));
    EXPECT_EQ(tab.error(), QString());
    ASSERT_EQ(tab.rows().size(), 1);
    EXPECT_EQ(tab.rows().at(0).toStringList(),
              (QStringList{QString::fromUtf8("Fixture→Patch"), QString::number(fx), "Lost Spot"}));
}

} // namespace
