// The one-time move of the older box store into the local database, against a real SQLite
// file and box files written with our own writer.
#include "Controllers/Database/legacy/legacy_import.h"
#include "Controllers/Database/legacy/legacy_set.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/clock.h"
#include "Providers/legacy/migration_provider.h"
#include "Views/Widgets/migration_modal.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
namespace L = kl::legacy;

namespace {

class LegacyMigration : public ::testing::Test {
protected:
    QTemporaryDir home;
    RepoDb db;
    LegacySet set{home.path()};

    LegacyMigrationReport migrate(std::vector<std::pair<QString, int>>* steps = nullptr) {
        return await(
            runLegacyMigration(db.c().db(), home.path(), [steps](const QString& m, int step) {
                if (steps) steps->emplace_back(m, step);
            }));
    }
    bool migrated() { return await(db.c().isHiveMigrated()); }
    QString one(const QString& sql) { return db.scalar(sql); }
};

} // namespace

TEST_F(LegacyMigration, EveryEntityKindArrivesWithItsLinks) {
    buildFullSet(set);
    set.write();
    const QByteArray before = LegacySet::digest(home.path());
    std::vector<std::pair<QString, int>> steps;
    const LegacyMigrationReport r = migrate(&steps);

    EXPECT_EQ(r.outcome, QStringLiteral("imported_offline"));
    EXPECT_EQ(r.mutationCount, 6);
    EXPECT_EQ(r.stats.failed, 0);
    EXPECT_TRUE(r.damaged.empty());
    EXPECT_TRUE(migrated());
    // The older files are read, never written.
    EXPECT_EQ(LegacySet::digest(home.path()), before);
    // Progress: checking, the eighteen import steps in order, then the sync queue.
    ASSERT_EQ(steps.size(), 20u);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(steps[std::size_t(k)].second, k);
    EXPECT_EQ(steps[18].first, QStringLiteral("Importing Panel\u2013Show Links..."));

    // Brands: the legacy one with its server id, and one made for a fixture's brand name.
    EXPECT_EQ(db.rows("SELECT name, server_id FROM drift_brands ORDER BY name"),
              (std::vector<std::vector<QString>>{{"Acme", "7"}, {"NewBrand", "NULL"}}));
    // Patches: one uploaded, one created offline (no server id).
    EXPECT_EQ(db.rows("SELECT name, server_id FROM drift_patches ORDER BY name"),
              (std::vector<std::vector<QString>>{{"Main", "101"}, {"Offline", "NULL"}}));
    // The child fixture, stored before its parent, still gets its parent; it has its profile,
    // its patch and its brand.
    EXPECT_EQ(
        db.rows("SELECT c.name, p.name, pr.name, pa.name, b.name, c.universe, "
                "c.starting_dmx_address FROM drift_fixtures c "
                "JOIN drift_fixtures p ON p.local_id = c.parent_fixture_id "
                "JOIN drift_fixture_profiles pr ON pr.local_id = c.active_profile_id "
                "JOIN drift_patches pa ON pa.local_id = c.patch_id "
                "JOIN drift_brands b ON b.local_id = c.brand_id"),
        (std::vector<std::vector<QString>>{{"Child", "Parent", "8ch", "Main", "Acme", "1", "9"}}));
    // The profile points at its fixture (linked after the fixtures were imported).
    EXPECT_EQ(one("SELECT f.name FROM drift_fixture_profiles p JOIN drift_fixtures f "
                  "ON f.local_id = p.fixture_id"),
              "Parent");
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_fixture_group_fixtures"), "2");
    // Sequence parent and fade link of the second effect; the offline effect has no server id.
    EXPECT_EQ(db.rows("SELECT e.name, s.name, f.name FROM drift_effects e "
                      "JOIN drift_effects s ON s.local_id = e.sequence_local_id "
                      "JOIN drift_effects f ON f.local_id = e.fade_to_local_id"),
              (std::vector<std::vector<QString>>{{"Red", "Chase", "Chase"}}));
    EXPECT_EQ(one("SELECT server_id IS NULL FROM drift_effects WHERE name = 'Offline'"), "1");
    // Show, row, frames in order, each frame on its effect.
    EXPECT_EQ(db.rows("SELECT s.name, r.name, f.name, e.name FROM drift_timeline_frames f "
                      "JOIN drift_timeline_rows r ON r.local_id = f.timeline_row_local_id "
                      "JOIN drift_shows s ON s.local_id = r.show_local_id "
                      "JOIN drift_effects e ON e.local_id = f.effect_local_id "
                      "ORDER BY f.layout_index"),
              (std::vector<std::vector<QString>>{{"Opening", "Row", "F1", "Red"},
                                                 {"Opening", "Row", "F2", "Offline"}}));
    EXPECT_EQ(one("SELECT playback_rate FROM drift_shows WHERE name = 'Opening'"), "1.5");
    EXPECT_EQ(one("SELECT e.name FROM drift_effect_presets p JOIN drift_effects e "
                  "ON e.local_id = p.effect_local_id"),
              "Red");
    // The effects panel with its item (on the group) and both shows in order.
    EXPECT_EQ(db.rows("SELECT s.name, l.order_index FROM drift_effects_panel_shows l "
                      "JOIN drift_shows s ON s.local_id = l.show_local_id ORDER BY l.order_index"),
              (std::vector<std::vector<QString>>{{"Opening", "0"}, {"Offline show", "1"}}));
    EXPECT_EQ(db.rows("SELECT g.name, i.inhibitor FROM drift_effects_panel_items i "
                      "JOIN drift_fixture_groups g ON g.local_id = i.fixture_group_local_id"),
              (std::vector<std::vector<QString>>{{"Front", "1"}}));
    // The queue playback item targets all fixtures; its effects name the fixture's local id.
    const QString parent = one("SELECT local_id FROM drift_fixtures WHERE name = 'Parent'");
    EXPECT_EQ(db.rows("SELECT targets_all_fixtures, fixture_group_local_id IS NULL, "
                      "order_index, effects_json FROM drift_queue_playback_panel_items"),
              (std::vector<std::vector<QString>>{
                  {"1", "1", "2", "[{\"effects\":[],\"fixture_id\":" + parent + "}]"}}));
    // A date that does not parse costs the record nothing.
    EXPECT_EQ(one("SELECT filename FROM drift_playback_files"), "take1.rec");
    EXPECT_EQ(db.rows("SELECT name FROM drift_channel_names ORDER BY name"),
              (std::vector<std::vector<QString>>{{"Dimmer"}, {"Red"}}));
    // The legacy ids reach the first download.
    EXPECT_EQ(one("SELECT drift_local_id FROM drift_hive_id_map WHERE entity_type = 'fixture' "
                  "AND hive_id = 301"),
              parent);
    // A record made offline keeps no entry: its temporary id is no server id.
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_hive_id_map WHERE entity_type = 'patch'"), "1");
    EXPECT_EQ(r.stats.total(), 21);
}

TEST_F(LegacyMigration, PendingEditsBecomeOutboxRows) {
    buildFullSet(set);
    set.write();
    migrate();
    // Created offline: creates. Uploaded: updates with their server ids. A frame edited on its
    // own is sent as its show, with the show's rows, frames and effects. The deletion carries
    // its server id; the edit with id 0 matches nothing.
    std::vector<std::string> got;
    for (const auto& m : db.pending())
        got.push_back(m.entityType.toStdString() + ":" + m.operation.toStdString() + ":" +
                      (m.entityServerId ? std::to_string(*m.entityServerId) : "-"));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
              (std::vector<std::string>{"brand:update:7", "effect:create:-", "effect:update:602",
                                        "fixture:delete:301", "patch:create:-", "show:create:-",
                                        "show:update:901", "timeline_frame:create:-",
                                        "timeline_frame:update:701", "timeline_row:update:801"}));
    // The payload is the stored row's snapshot.
    for (const auto& m : db.pending())
        if (m.entityType == QLatin1String("show") && m.operation == QLatin1String("create")) {
            EXPECT_TRUE(m.payloadJson->contains(QStringLiteral("\"name\":\"Offline show\"")));
        }
    EXPECT_EQ(one("SELECT sync_priority FROM drift_mutations WHERE entity_type = 'brand'"), "50");
}

TEST_F(LegacyMigration, ASecondRunDoesNothing) {
    buildFullSet(set);
    set.write();
    migrate();
    const QString counts = one("SELECT (SELECT COUNT(*) FROM drift_fixtures) || '/' || "
                               "(SELECT COUNT(*) FROM drift_mutations)");
    EXPECT_EQ(migrate().outcome, QStringLiteral("already_migrated"));
    EXPECT_EQ(one("SELECT (SELECT COUNT(*) FROM drift_fixtures) || '/' || "
                  "(SELECT COUNT(*) FROM drift_mutations)"),
              counts);
}

// A run again after its flag went missing (the legacy files as they were) makes no second copy
// of the records made offline: they are found by their legacy key, as uploaded ones by their
// server id; nor does the first download's clearing of the id map forget those keys.
TEST_F(LegacyMigration, ARunAgainWithoutItsFlagFindsTheRecordsMadeOffline) {
    buildFullSet(set);
    set.write();
    migrate();
    const QString tables = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM drift_patches) || '/' || (SELECT COUNT(*) FROM "
        "drift_fixtures) || '/' || (SELECT COUNT(*) FROM drift_shows)");
    const QString counts = one(tables);
    await(db.c().hiveIdMapRepo->clearAll());
    await(db.c().db().run([](sql::SqlSession& s) {
        s.execute(QStringLiteral("DELETE FROM drift_metadata WHERE key = 'hive_migrated'"), {},
                  {sql::TableUpdate{QStringLiteral("drift_metadata")}});
    }));
    ASSERT_FALSE(migrated());
    set.write(); // the pending edits are there again
    const auto again = migrate();
    EXPECT_EQ(again.outcome, QStringLiteral("imported_offline"));
    EXPECT_EQ(one(tables), counts);
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_patches WHERE name = 'Offline'"), "1");
}

TEST_F(LegacyMigration, RecordsAlreadyInTheDatabaseAreMatchedByTheirServerId) {
    // The patch 101 was downloaded already; a record with id 5 and local id 5 was made
    // offline and must not be taken for the downloaded row with server id 5.
    const auto main = db.patch(QStringLiteral("Main (downloaded)"), 101);
    db.patch(QStringLiteral("Server five"), 5);
    buildFullSet(set);
    set.write();
    migrate();
    EXPECT_EQ(db.rows("SELECT name, server_id FROM drift_patches ORDER BY local_id"),
              (std::vector<std::vector<QString>>{
                  {"Main (downloaded)", "101"}, {"Server five", "5"}, {"Offline", "NULL"}}));
    // References to 101 land on the downloaded row.
    EXPECT_EQ(one("SELECT patch_local_id FROM drift_shows WHERE name = 'Opening'"),
              QString::number(main));
}

TEST_F(LegacyMigration, RecordsThatCannotBeStoredAreCountedAndTheRestGoesOn) {
    set.add(L::patchType, 0, {{L::patch::id, I(1)}, {L::patch::name, T("P")}});
    // No such patch anywhere: refused, and its rows go with it.
    set.add(L::showType, 0,
            {{L::show::id, I(2)},
             {L::show::name, T("Orphan")},
             {L::show::patchId, I(99)},
             {L::show::timelineRows, R("timelineRows", {0})}});
    set.add(L::timelineRowType, 0, {{L::timelineRow::id, I(3)}});
    set.add(L::showType, 1,
            {{L::show::id, I(4)}, {L::show::name, T("Fine")}, {L::show::patchId, I(1)}});
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("show")}, {L::mutation::data, M({{"id", I(4)}})}});
    set.write();
    const auto r = migrate();
    EXPECT_EQ(r.stats.failed, 1);
    EXPECT_EQ(r.stats.shows, 1);
    EXPECT_EQ(r.stats.rows, 0);
    EXPECT_EQ(r.replayRecordsSkipped, 0);
    EXPECT_EQ(db.rows("SELECT name FROM drift_shows"),
              (std::vector<std::vector<QString>>{{"Fine"}}));
    EXPECT_TRUE(migrated());
}

// A pending edit whose data is of the wrong kind cannot be told apart from a damaged one: the
// run ends with an error and writes nothing, so the edit is neither lost nor guessed at and the
// next start tries again.
TEST_F(LegacyMigration, AnEditWithDataOfTheWrongKindEndsTheRunWithNothingWritten) {
    const std::vector<std::pair<const char*, BoxValue>> wrong[] = {
        {{"id", T("4")}},
        {{"id", I(4)}, {"delete", T("yes")}},
    };
    for (const auto& data : wrong) {
        QTemporaryDir dir;
        LegacySet edits{dir.path()};
        edits.add(L::patchType, 0, {{L::patch::id, I(1)}, {L::patch::name, T("P")}});
        edits.add(L::showType, 0,
                  {{L::show::id, I(4)}, {L::show::name, T("Fine")}, {L::show::patchId, I(1)}});
        edits.add(L::mutationType, 0,
                  {{L::mutation::operationName, T("show")}, {L::mutation::data, M(data)}});
        edits.write();
        const QByteArray before = LegacySet::digest(dir.path());
        EXPECT_ANY_THROW(await(runLegacyMigration(db.c().db(), dir.path(), {})));
        EXPECT_EQ(LegacySet::digest(dir.path()), before);
        EXPECT_FALSE(migrated());
        EXPECT_EQ(one("SELECT COUNT(*) FROM drift_shows"), "0");
        EXPECT_EQ(one("SELECT COUNT(*) FROM drift_mutations"), "0");
    }
}

// A damaged store may hold a plain value, or another type's record, where a box's own records
// belong: each is passed over and reported as damaged, and the rest arrives.
TEST_F(LegacyMigration, ValuesOfAnotherKindInABoxArePassedOverAsDamaged) {
    set.add(L::patchType, 0, {{L::patch::id, I(1)}, {L::patch::name, T("P")}});
    set.add(L::brandType, 0, {{L::brand::id, I(3)}, {L::brand::name, T("Maker")}});
    set.add(L::brandType, 1, {}) = I(7);
    set.add(L::channelNameType, 0, {}) = kl::legacy::emptyRecord(L::brandType);
    set.add(L::mutationType, 0,
            {{L::mutation::operationName, T("patch")}, {L::mutation::data, M({{"id", I(1)}})}});
    set.write();
    const auto r = migrate();
    EXPECT_EQ(r.outcome, QStringLiteral("imported_offline"));
    const QString names = L::boxNameOf(L::channelNameType), brands = L::boxNameOf(L::brandType);
    EXPECT_EQ(r.damaged, (std::vector<QString>{names + ": key 0 holds no " + names + " record",
                                               brands + ": key 1 holds no " + brands + " record"}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_patches"), "1");
    EXPECT_EQ(one("SELECT name FROM drift_brands"), "Maker");
}

TEST_F(LegacyMigration, AnUnreadableBoxWritesNothingAndIsTriedAgain) {
    buildFullSet(set);
    set.write();
    // A record that this version cannot decode, in an intact frame.
    {
        box::Writer body;
        body.u8(32 + L::showType);
        body.value(I(1)); // and then nothing: the body ends after its first value
        QFile f(CacheBoxStore(home.path()).dataFilePath(QStringLiteral("shows")));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(box::encodeFrame(BoxKey(9u), body.bytes()));
    }
    const QByteArray before = LegacySet::digest(home.path());
    EXPECT_ANY_THROW(migrate());
    EXPECT_EQ(LegacySet::digest(home.path()), before);
    EXPECT_FALSE(migrated());
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_patches"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_mutations"), "0");
}

TEST_F(LegacyMigration, ALockedBoxWritesNothing) {
    buildFullSet(set);
    set.write();
    CacheBoxStore olderVersion(home.path());
    olderVersion.openBox(QStringLiteral("fixtures"), CacheBoxStore::Mode::readWrite);
    EXPECT_ANY_THROW(migrate());
    EXPECT_FALSE(migrated());
    olderVersion.closeAll();
    EXPECT_EQ(migrate().outcome, QStringLiteral("imported_offline"));
}

TEST_F(LegacyMigration, WithoutPendingEditsNothingIsImportedAndTheFlagIsSet) {
    set.add(L::patchType, 0, {{L::patch::id, I(1)}, {L::patch::name, T("P")}});
    set.write();
    EXPECT_EQ(migrate().outcome, QStringLiteral("skipped_no_mutations"));
    EXPECT_TRUE(migrated());
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_patches"), "0");
}

// The state holder: the check, the run with its progress, the skip.
class MigrationHolder : public LegacyMigration {
protected:
    std::shared_ptr<SqlCache> shared{std::shared_ptr<SqlCache>(), &db.c()};
};

TEST_F(MigrationHolder, NoLegacyFilesMeansNothingToAskAndTheFlagIsSet) {
    MigrationNotifier m(shared, home.path());
    EXPECT_FALSE(await(m.checkIfNeeded()));
    EXPECT_EQ(m.state().status, MigrationStatus::notNeeded);
    EXPECT_TRUE(migrated());
}

TEST_F(MigrationHolder, PendingEditsAskTheUserAndTheRunEndsComplete) {
    buildFullSet(set);
    set.write();
    MigrationNotifier m(shared, home.path());
    // Two overlapping checks share one answer.
    auto a = m.checkIfNeeded();
    auto b = m.checkIfNeeded();
    EXPECT_TRUE(await(a));
    EXPECT_TRUE(await(b));
    EXPECT_EQ(m.state().status, MigrationStatus::pendingUserAction);
    EXPECT_FALSE(migrated());

    std::vector<kl::MigrationState> seen;
    QObject::connect(&m, &MigrationModalSource::stateChanged, [&] { seen.push_back(m.state()); });
    auto run = m.run();
    EXPECT_EQ(m.state().status, MigrationStatus::running);
    m.run(); // a second run while one runs does nothing
    // Nor does a check (a second page that asks): the run stays the one the modal follows.
    auto during = m.checkIfNeeded();
    await(run);
    EXPECT_FALSE(await(during));
    EXPECT_EQ(m.state().status, MigrationStatus::complete);
    for (const auto& s : seen)
        EXPECT_TRUE(s.status == MigrationStatus::running || s.status == MigrationStatus::complete)
            << toString(s.status).toStdString();
    ASSERT_TRUE(m.state().progress);
    EXPECT_EQ(m.state().progress->step, 19);
    EXPECT_EQ(m.state().progress->toString(),
              QStringLiteral("MigrationProgress(19/19: Creating sync queue...)"));
    EXPECT_EQ(seen.front().status, MigrationStatus::running);
    EXPECT_EQ(seen[1].progress->message, QStringLiteral("Checking data..."));
    EXPECT_TRUE(migrated());
    EXPECT_FALSE(await(m.checkIfNeeded()));
}

TEST_F(MigrationHolder, AFailedRunCompletesTellsAndLeavesTheNextStartToTryAgain) {
    buildFullSet(set);
    set.write();
    MigrationNotifier m(shared, home.path());
    ASSERT_TRUE(await(m.checkIfNeeded()));
    CacheBoxStore olderVersion(home.path());
    olderVersion.openBox(QStringLiteral("shows"), CacheBoxStore::Mode::readWrite);
    await(m.run());
    EXPECT_EQ(m.state().status, MigrationStatus::complete);
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_FALSE(migrated());
    olderVersion.closeAll();
    MigrationNotifier next(shared, home.path());
    EXPECT_TRUE(await(next.checkIfNeeded()));
}

TEST_F(MigrationHolder, ALockedEditBoxIsNotTakenForNothingToMigrate) {
    buildFullSet(set);
    set.write();
    CacheBoxStore olderVersion(home.path());
    olderVersion.openBox(QStringLiteral("offlineMutations"), CacheBoxStore::Mode::readWrite);
    MigrationNotifier m(shared, home.path());
    EXPECT_FALSE(await(m.checkIfNeeded()));
    EXPECT_FALSE(migrated());
    EXPECT_FALSE(m.lastError().isEmpty());
}

TEST_F(MigrationHolder, AnEditBoxThatCannotBeDecodedIsToldAndDoesNotHoldTheDownloadBack) {
    buildFullSet(set);
    set.write();
    // An edit record cut short in an intact frame: no start of this version will read it.
    {
        box::Writer body;
        body.u8(32 + L::mutationType);
        body.value(T("fixture"));
        QFile f(CacheBoxStore(home.path()).dataFilePath(QStringLiteral("offlineMutations")));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(box::encodeFrame(BoxKey(77u), body.bytes()));
    }
    const QByteArray before = LegacySet::digest(home.path());
    MigrationNotifier m(shared, home.path());
    EXPECT_FALSE(await(m.checkIfNeeded()));
    EXPECT_EQ(m.state().status, MigrationStatus::notNeeded);
    EXPECT_FALSE(m.lastError().isEmpty());
    // The first download waits for the flag: it is recorded, and the files stay as they were.
    EXPECT_TRUE(migrated());
    EXPECT_EQ(LegacySet::digest(home.path()), before);
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_patches"), "0");
}

TEST_F(MigrationHolder, SkipRecordsTheFlagAndKeepsTheFiles) {
    buildFullSet(set);
    set.write();
    const QByteArray before = LegacySet::digest(home.path());
    MigrationNotifier m(shared, home.path());
    ASSERT_TRUE(await(m.checkIfNeeded()));
    await(m.skip());
    EXPECT_EQ(m.state().status, MigrationStatus::complete);
    EXPECT_TRUE(migrated());
    EXPECT_EQ(one("SELECT COUNT(*) FROM drift_patches"), "0");
    EXPECT_EQ(LegacySet::digest(home.path()), before);
}

// What the migration modal shows while it follows the holder: the buttons, then the steps
// with their bar, then it closes itself 800 ms after the end.
TEST_F(MigrationHolder, TheModalFollowsTheRunAndClosesAfterIt) {
    ScopedVirtualClock clock;
    buildFullSet(set);
    set.write();
    MigrationNotifier m(shared, home.path());
    ASSERT_TRUE(await(m.checkIfNeeded()));
    MigrationModalState modal(&m, [] { return QtFuture::makeReadyFuture(true); });
    modal.firstShown();
    EXPECT_TRUE(modal.showsButtons());
    std::vector<std::pair<QString, double>> shown;
    QObject::connect(&modal, &MigrationModalState::changed, [&] {
        if (modal.showsProgress())
            shown.emplace_back(modal.progressMessage(), modal.progressFraction());
    });
    bool closed = false;
    QObject::connect(&modal, &MigrationModalState::closeRequested, [&] { closed = true; });
    modal.migrateData();
    EXPECT_TRUE(waitFor([&] { return m.state().status == MigrationStatus::complete; }, 10000));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, QStringLiteral("Starting..."));
    EXPECT_EQ(shown.back().first, QStringLiteral("Creating sync queue..."));
    EXPECT_DOUBLE_EQ(shown.back().second, 1.0);
    EXPECT_TRUE(modal.showsComplete());
    clock->advance(Millis(799)); // converts to Micros
    EXPECT_FALSE(closed);
    clock->advance(Millis(1));
    EXPECT_TRUE(closed);
}
