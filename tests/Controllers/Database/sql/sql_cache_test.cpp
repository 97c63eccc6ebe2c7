// The database owner: initialisation, metadata keys and the wipe at sign-out.
#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"

#include <QSet>

using namespace kl;
using kl::sql::SqlError;
using kl::sql::SqlSession;
using kltest::await;
using kltest::awaitError;

namespace {

// What the database owner logs under its own name.
struct Messages : kltest::LogCapture {
    QStringList all() { return messages(QStringLiteral("SqlCache")); }
};

// The directory is declared before the cache because its path is needed to build it, and because
// members are destroyed in reverse order: the cache goes first, and only then is the directory
// with its file removed. The cache is constructed but not initialised, so each test decides when
// init() runs.
struct CacheFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<SqlCache> cache = std::make_unique<SqlCache>(
        DatabaseOptions{.path = dir.filePath(QStringLiteral("kelvora.db"))});
    // The builder is static and outlives the fixture. The tests install lambdas that hold
    // references to their own local variables, which would dangle if a later test ran init() with
    // them.
    void TearDown() override { SqlCache::setRepositoryBuilder({}); }
};

TEST_F(CacheFixture, InitBuildsOnceAndRunsTheRepositoryBuilder) {
    Messages log;
    // Before init() there is no database to hand out, and db() throws instead of creating one.
    EXPECT_THROW(cache->db(), SqlError);
    int built = 0;
    SqlCache::setRepositoryBuilder([&built](SqlCache& c) {
        ++built;
        EXPECT_NO_THROW(c.db()); // the database exists when the builder runs
    });
    cache->init();
    // Keeps the address to show that the second init() neither replaces the database nor runs the
    // builder or logs its success again.
    AppDatabase* first = &cache->db();
    cache->init();
    EXPECT_EQ(&cache->db(), first);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(cache->initialized());
    EXPECT_EQ(log.all().count(QStringLiteral("Initialized SqlCache successfully")), 1);
    EXPECT_EQ(&SqlCache::instance(), &SqlCache::instance());
}

TEST_F(CacheFixture, AFailingInitIsLoggedAndRetried) {
    Messages log;
    bool fail = true;
    // Fails after the database was created, as the builder runs only then. init() has to undo
    // that: db() throws again afterwards, and a later init() starts anew and can succeed.
    SqlCache::setRepositoryBuilder([&fail](SqlCache&) {
        if (fail) throw std::runtime_error("repository failed");
    });
    EXPECT_THROW(cache->init(), std::runtime_error);
    EXPECT_FALSE(cache->initialized());
    EXPECT_THROW(cache->db(), SqlError);
    EXPECT_TRUE(log.all().contains(QStringLiteral("SqlCache initialization failed")));
    fail = false;
    cache->init();
    EXPECT_TRUE(cache->initialized());
}

TEST_F(CacheFixture, MetadataKeys) {
    cache->init();
    // With no metadata rows, the flags read as false and the user as no value, not as errors.
    EXPECT_FALSE(await(cache->hasCompletedFullSync()));
    EXPECT_FALSE(await(cache->isHiveMigrated()));
    EXPECT_FALSE(await(cache->getCurrentUserId()).has_value());

    await(cache->markFullSyncComplete());
    await(cache->setCurrentUserId(QStringLiteral("u1")));
    await(cache->setCurrentUserId(QStringLiteral("u2")));
    EXPECT_TRUE(await(cache->hasCompletedFullSync()));
    EXPECT_EQ(await(cache->getCurrentUserId()), QStringLiteral("u2"));
    const auto rows =
        await(cache->db().run([](SqlSession& s) { return s.select<DriftMetadataTable>(); }));
    // Three writes but two rows: one for the full sync and one for the user, in which u2 took the
    // place of u1.
    EXPECT_EQ(rows.size(), 2u); // the second upsert replaced the value
}

TEST(SqlCacheStamp, FullSyncTextIsLocalIsoWithOptionalMicroseconds) {
    const QDateTime local(QDate(2025, 1, 31), QTime(10, 0, 0, 250));
    // The date has no explicit zone and is thus local time, as is the expected text, so the result
    // does not depend on the zone of the machine. The digits after the milliseconds appear only
    // when they are not zero: 250 ms gives .250, and 7 µs more gives .250007.
    const qint64 micros = local.toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(SqlCache::fullSyncStamp(micros), QStringLiteral("2025-01-31T10:00:00.250"));
    EXPECT_EQ(SqlCache::fullSyncStamp(micros + 7), QStringLiteral("2025-01-31T10:00:00.250007"));

    QTemporaryDir dir;
    SqlCache cache(DatabaseOptions{.path = dir.filePath(QStringLiteral("kelvora.db"))});
    cache.init();
    ScopedVirtualClock vc;
    // Sets the wall time 123 µs past the chosen moment, so the stored stamp can be predicted to
    // its last digit, .250123.
    vc->setNow(WallTime(Micros(micros + 123)));
    await(cache.markFullSyncComplete());
    const auto row = await(cache.db().run([](SqlSession& s) {
        return s.selectSingle<DriftMetadataTable>(
            Where::eq("key", QStringLiteral("last_full_sync")));
    }));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->value, QStringLiteral("2025-01-31T10:00:00.250123"));
}

TEST_F(CacheFixture, WipeLeavesOnlyTheMigrationMarker) {
    Messages log;
    cache->init();
    auto& db = cache->db();
    // Puts at least one row into each table, since a count of zero after the wipe proves nothing
    // for a table that was empty before. Parents are inserted before the rows that reference them,
    // in one transaction.
    const qint64 lastShow = await(db.transaction([](SqlSession& s) {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        const qint64 fx = s.insert(DriftFixturesCompanion{.patchId = patch});
        s.insert(DriftFixtureProfilesCompanion{.fixtureId = fx});
        // A template without a fixture hangs on no patch, so no cascade reaches it; the wipe has
        // to delete it from its own table.
        s.insert(DriftFixtureProfilesCompanion{.isTemplate = true});
        const qint64 group = s.insert(
            DriftFixtureGroupsCompanion{.name = QStringLiteral("G"), .patchLocalId = patch});
        s.insert(insertGroupFixture(group, fx));
        qint64 show = 0;
        for (int i = 0; i < 3; ++i)
            show =
                s.insert(DriftShowsCompanion{.name = QStringLiteral("S"), .patchLocalId = patch});
        const qint64 row = s.insert(DriftTimelineRowsCompanion{.showLocalId = show});
        const qint64 effect = s.insert(DriftEffectsCompanion{});
        s.insert(DriftEffectPresetsCompanion{.effectLocalId = effect});
        s.insert(DriftTimelineFramesCompanion{.effectLocalId = effect, .timelineRowLocalId = row});
        const qint64 panel = s.insert(DriftQueuePlaybackPanelsCompanion{.patchLocalId = patch});
        s.insert(DriftQueuePlaybackPanelItemsCompanion{.panelLocalId = panel});
        const qint64 queue = s.insert(DriftEffectsPanelsCompanion{.patchLocalId = patch});
        s.insert(
            DriftEffectsPanelItemsCompanion{.effectsPanelLocalId = queue, .effectLocalId = effect});
        s.insert(
            DriftEffectsPanelShowsCompanion{.effectsPanelLocalId = queue, .showLocalId = show});
        s.insert(DriftBrandsCompanion{.name = QStringLiteral("B")});
        s.insert(DriftChannelNamesCompanion{.name = QStringLiteral("Dimmer")});
        s.insert(DriftPlaybackFilesCompanion{});
        s.insert(DriftPanelItemPresetsCompanion{});
        s.insert(DriftMutationsCompanion{.entityType = QStringLiteral("show"),
                                         .operation = QStringLiteral("create"),
                                         .entityLocalId = show});
        s.insert(DriftHiveIdMapCompanion{
            .entityType = QStringLiteral("show"), .hiveId = 9, .driftLocalId = show});
        // The only row that must survive. The watermark below, the sync stamp and the user id
        // share its table and must go, so the wipe cannot simply empty or skip that table.
        s.insert(DriftMetadataCompanion{.key = QStringLiteral("hive_migrated"),
                                        .value = QStringLiteral("true")});
        s.insert(DriftMetadataCompanion{.key = QStringLiteral("sync_watermark_v1_shows"),
                                        .value = QStringLiteral("w")});
        return show;
    }));
    await(cache->markFullSyncComplete());
    await(cache->setCurrentUserId(QStringLiteral("u1")));

    await(cache->handleUserLogout());

    const auto counts = await(db.run([](SqlSession& s) {
        std::map<QString, qint64> out;
        for (const sql::TableInfo* t : AppDatabase::allTables())
            out[t->name] = std::get<qint64>(
                s.select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t->name)).rows[0][0]);
        return out;
    }));
    for (const auto& [table, n] : counts)
        EXPECT_EQ(n, table == QStringLiteral("drift_metadata") ? 1 : 0) << table.toStdString();
    EXPECT_TRUE(await(cache->isHiveMigrated()));
    EXPECT_FALSE(await(cache->hasCompletedFullSync()));
    EXPECT_FALSE(await(cache->getCurrentUserId()).has_value());
    // The connection, the schema and the auto-increment counters survive.
    const qint64 next = await(db.run([](SqlSession& s) {
        const qint64 patch = s.insert(DriftPatchesCompanion{.name = QStringLiteral("P2")});
        return s.insert(DriftShowsCompanion{.name = QStringLiteral("S2"), .patchLocalId = patch});
    }));
    // The shows got the ids 1 to 3, and AUTOINCREMENT continues with 4. Had the wipe reset the
    // counters, the new show would get 1 again.
    EXPECT_GT(next, lastShow);
    const QStringList lines = log.all();
    EXPECT_TRUE(lines.contains(QStringLiteral("Handling user logout")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Wiping database...")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Database wiped successfully")));

    // Every table but the metadata is in the wipe order, once.
    QSet<QString> order(SqlCache::wipeOrder().begin(), SqlCache::wipeOrder().end());
    // A set drops duplicates, so equal sizes mean that no table is listed twice.
    EXPECT_EQ(order.size(), SqlCache::wipeOrder().size());
    // A table added to the schema but not to the wipe order fails here.
    EXPECT_EQ(order.size() + 1, qsizetype(AppDatabase::allTables().size()));
    EXPECT_FALSE(order.contains(QStringLiteral("drift_metadata")));
}

TEST_F(CacheFixture, AWipeThatFailsPartWayLeavesEveryRow) {
    Messages log;
    cache->init();
    auto& db = cache->db();
    await(db.run([](SqlSession& s) {
        s.insert(DriftPatchesCompanion{.name = QStringLiteral("P")});
        // The trigger fires per deleted row, so this row must exist for the wipe to fail.
        s.insert(DriftChannelNamesCompanion{.name = QStringLiteral("Dimmer")});
        s.insert(DriftMetadataCompanion{.key = QStringLiteral("current_user_id"),
                                        .value = QStringLiteral("u1")});
        // The channel names are deleted after the patches; this one refuses.
        s.execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON drift_channel_names "
                                 "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    }));
    const auto err = awaitError(cache->wipeDatabase());
    EXPECT_TRUE(err.message().contains(QStringLiteral("kept")));
    EXPECT_TRUE(log.all().contains(QStringLiteral("Failed to wipe database")));
    const auto left = await(db.run([](SqlSession& s) {
        return std::get<qint64>(
            s.select(QStringLiteral("SELECT (SELECT COUNT(*) FROM drift_patches) + "
                                    "(SELECT COUNT(*) FROM drift_metadata)"))
                .rows[0][0]);
    }));
    // One patch and one metadata row. The patches were deleted before the trigger stopped the
    // wipe, so their row is back only because the whole wipe is one transaction.
    EXPECT_EQ(left, 2);
}

TEST_F(CacheFixture, WipeBeforeInitFailsAndIsLogged) {
    Messages log;
    const auto err = awaitError(cache->wipeDatabase());
    // The error arrives through the awaited result and is marked as wrong use, not as a database
    // failure.
    EXPECT_EQ(err.kind(), SqlError::Kind::usage);
    EXPECT_TRUE(log.all().contains(QStringLiteral("Failed to wipe database")));
}

} // namespace
