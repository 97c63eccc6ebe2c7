// Files this program did not write the way it writes them: values no record can hold, a
// version-0 file whose index names are taken, and a documents folder that is not there yet.
#include "Controllers/Database/sql/db_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kl;
using kl::sql::SqlError;
using kl::sql::SqlSession;
using kltest::await;
using kltest::awaitError;

namespace {

// A database file with the whole schema, closed again.
void createFile(kltest::TempDb& t) {
    await(t.open().customSelect("SELECT 1"));
    t.closeDb();
}

TEST(ForeignFile, ValuesOutsideTheirTypeFailTheReadWithAMappingError) {
    struct Case {
        const char* column; // of drift_brands
        const char* stored; // SQL literal written behind the program's back
        bool readable;
    };
    const Case cases[] = {
        {"esta_manufacturer_code", "1e300", false},  // a REAL no 64-bit integer holds
        {"esta_manufacturer_code", "-1e300", false}, //
        {"esta_manufacturer_code", "2.75", true},    // a REAL in range keeps its whole part
        {"updated_on", "9300000000000000", false},   // seconds whose milliseconds overflow
        {"updated_on", "-9300000000000000", false},  //
        {"updated_on", "1e300", false},              // not even an integer
        {"updated_on", "9200000000000000", true},    // the far end that still fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.stored);
        kltest::TempDb t;
        createFile(t);
        {
            kltest::RawDb raw(t.path);
            raw.exec(QStringLiteral("INSERT INTO drift_brands (local_id, name, %1) VALUES (1, "
                                    "'B', %2)")
                         .arg(QLatin1String(c.column), QLatin1String(c.stored)));
        }
        auto& db = t.open();
        auto read = [&] {
            return db.run([](SqlSession& s) { return s.select<DriftBrandsTable>(); });
        };
        if (c.readable) {
            const auto rows = await(read());
            ASSERT_EQ(rows.size(), 1u);
            if (QByteArray(c.column) == "esta_manufacturer_code")
                EXPECT_EQ(rows[0].estaManufacturerCode, 2);
            else
                EXPECT_EQ(rows[0].updatedOn->toMSecsSinceEpoch(), 9200000000000000000LL);
            continue;
        }
        const SqlError err = awaitError(read());
        EXPECT_EQ(err.kind(), SqlError::Kind::mapping);
        EXPECT_TRUE(err.message().contains(QLatin1String(c.column))) << err.what();
        EXPECT_TRUE(err.message().contains(QStringLiteral("cannot be read as"))) << err.what();
        // The database itself stays usable.
        EXPECT_EQ(await(db.customSelect("SELECT COUNT(*) FROM drift_brands")).rows[0][0],
                  sql::SqlValue(qint64(1)));
    }
}

TEST(ForeignFile, ARealServerIdOutOfRangeFailsTheCustomRead) {
    kltest::TempDb t;
    createFile(t);
    {
        kltest::RawDb raw(t.path);
        raw.exec("INSERT INTO drift_brands (local_id, name, server_id) VALUES (1, 'B', 1e300)");
    }
    auto& db = t.open();
    const SqlError err = awaitError(db.run([](SqlSession& s) {
        const sql::SqlResult r = s.select("SELECT server_id FROM drift_brands");
        return sql::SqlRow(r, 0).integer(QStringLiteral("server_id"));
    }));
    EXPECT_EQ(err.kind(), SqlError::Kind::mapping);
    EXPECT_TRUE(err.message().contains(QStringLiteral("server_id"))) << err.what();
}

TEST(ForeignFile, AnIndexNameTakenInAVersion0FileRefusesTheFile) {
    kltest::TempDb t;
    {
        kltest::RawDb raw(t.path);
        // Not ours: a version-0 file whose table holds an index under the name of ours.
        raw.exec("CREATE TABLE other (a INTEGER)");
        raw.exec("CREATE INDEX idx_shows_patch ON other (a)");
    }
    auto& db = t.open();
    SqlError err = awaitError(db.customSelect("SELECT 1"));
    EXPECT_EQ(err.kind(), SqlError::Kind::sqlite);
    EXPECT_TRUE(err.message().contains(QStringLiteral("idx_shows_patch"))) << err.what();
    EXPECT_TRUE(err.message().contains(QStringLiteral("already exists"))) << err.what();
    // Every later request fails the same way.
    err = awaitError(db.customSelect("SELECT COUNT(*) FROM drift_shows"));
    EXPECT_TRUE(err.message().contains(QStringLiteral("idx_shows_patch"))) << err.what();
    t.closeDb();
    // Nothing of the creation was kept, and the file is not stamped.
    kltest::RawDb raw(t.path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), QStringLiteral("0"));
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'drift_%'"),
              QStringLiteral("0"));
}

// Points the documents folder of this process at a folder of the test's own.
class HomeOverride {
public:
    explicit HomeOverride(const QString& home) {
        _home = qgetenv("HOME");
        _config = qgetenv("XDG_CONFIG_HOME");
        _hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("HOME", home.toUtf8());
        // No user-dirs file there: the documents folder is ~/Documents.
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    }
    ~HomeOverride() {
        qputenv("HOME", _home);
        if (_hadConfig)
            qputenv("XDG_CONFIG_HOME", _config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    QByteArray _home, _config;
    bool _hadConfig = false;
};

TEST(ForeignFile, AMissingDocumentsFolderIsMadeForTheOwnerAlone) {
    QTemporaryDir home;
    HomeOverride env(home.path());
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_EQ(docs, home.filePath(QStringLiteral("Documents")));
    ASSERT_FALSE(QFileInfo::exists(docs));

    auto db = std::make_unique<AppDatabase>();
    EXPECT_EQ(db->path(), QDir(docs).filePath(QStringLiteral("kelvora.db")));
    EXPECT_FALSE(QFileInfo::exists(docs)); // construction touches nothing
    await(db->run([](SqlSession& s) { s.insert(DriftPatchesCompanion{.name = "P"}); }));
    await(db->close());
    db.reset();

    const QFileInfo folder(docs);
    ASSERT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(
        folder.permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    kltest::RawDb raw(QDir(docs).filePath(QStringLiteral("kelvora.db")));
    EXPECT_EQ(raw.scalar("SELECT name FROM drift_patches"), QStringLiteral("P"));
}

TEST(ForeignFile, ADocumentsFolderThatCannotBeMadeFailsWithOneClearError) {
    QTemporaryDir dir;
    // A plain file where the home folder should be: nothing can be made inside it.
    const QString home = dir.filePath(QStringLiteral("home"));
    {
        QFile f(home);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    HomeOverride env(home);
    AppDatabase db;
    SqlError err = awaitError(db.customSelect("SELECT 1"));
    EXPECT_EQ(err.kind(), SqlError::Kind::usage);
    EXPECT_TRUE(err.message().contains(QStringLiteral("documents folder"))) << err.what();
    EXPECT_TRUE(err.message().contains(home)) << err.what();
    // Later requests fail with the same error, and the file was never tried.
    const SqlError again = awaitError(db.customSelect("SELECT 1"));
    EXPECT_EQ(again.message(), err.message());
    EXPECT_TRUE(QFileInfo(home).isFile());
}

} // namespace
