// User upserts and deletes: the row and its outbox record together, the coalescing through
// the repositories, and what never changes (server ids, children).
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/clock.h"
#include "support/zone_scope.h"
#include <algorithm>

#include <algorithm>
#include <gtest/gtest.h>

using namespace kltest;
using kl::FixtureSnapshot;

namespace {

// The snapshot names neither a local id nor a creator. Both appear in the payload, so it is made
// from the row as stored and not from the snapshot passed in.
TEST(UserUpsert, CreateStampsTheCreatorAndQueuesItsRecord) {
    RepoDb db;
    const int patch = db.patch();
    const int id = await(db.c().fixtureRepo->upsert(
        FixtureSnapshot{.name = "Wash", .patchId = patch}, WriteSource::user, QString("U")));
    EXPECT_GT(id, 0);
    EXPECT_EQ(
        db.scalar(QString("SELECT created_by_id FROM drift_fixtures WHERE local_id=%1").arg(id)),
        "U");
    const auto p = db.pending();
    ASSERT_EQ(describe(p), (std::vector<std::string>{"fixture:create:" + std::to_string(id)}));
    EXPECT_EQ(p[0].syncPriority, 2);
    EXPECT_EQ(*p[0].userId, "U");
    // The row has not been uploaded, so there is no server id to record yet.
    EXPECT_FALSE(p[0].entityServerId);
    const auto j = payloadOf(p[0]);
    EXPECT_EQ(j["localId"], id);
    EXPECT_EQ(j["createdById"], "U");
    // Field order of the snapshot's JSON form.
    EXPECT_EQ(j.begin().key(), "localId");
    // Sorted keys would put createdById before localId, so this also shows that the Json type
    // keeps the order in which fields were added.
    EXPECT_EQ((++j.begin()).key(), "serverId");
}

// The row is linked to 900 while the snapshot claims 12345. The stored link must win in the row,
// in the record and in the payload, or the edit would be sent to another cloud row.
TEST(UserUpsert, UpdatesKeepCreatorAndServerIdAndCoalesce) {
    RepoDb db;
    const int patch = db.patch();
    const int id = db.fixture(patch, "Spot", 900);
    auto snap = *await(db.c().fixtureRepo->getById(id));
    // Another (stale) server id in the snapshot changes nothing.
    snap =
        snap.copyWith({.serverId = 12345, .name = QString("Spot 1"), .createdById = QString("U")});
    await(db.c().fixtureRepo->upsert(snap, WriteSource::user, QString("V")));
    await(db.c().fixtureRepo->upsert(snap.copyWith({.name = QString("Spot 2")}), WriteSource::user,
                                     QString("V")));
    // The row was stored without a creator, so U comes from the snapshot. V, who made the edit,
    // appears in the record's userId and not here.
    EXPECT_EQ(db.rows(QString("SELECT server_id, name, created_by_id FROM drift_fixtures")),
              (std::vector<std::vector<QString>>{{"900", "Spot 2", "U"}}));
    const auto p = db.pending();
    // The two edits of one row leave a single update, with the later name.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].operation, "update");
    EXPECT_EQ(*p[0].entityServerId, 900);
    EXPECT_EQ(*p[0].userId, "V");
    EXPECT_EQ(payloadOf(p[0])["name"], "Spot 2");
    EXPECT_EQ(payloadOf(p[0])["serverId"], 900);
}

// Three writes reach the outbox: the insert, an upsert by local id and a rename. The server has
// not seen the row, so they must remain one create, now carrying the last name.
TEST(UserUpsert, EditWhileTheCreateWaitsRefreshesTheCreate) {
    RepoDb db;
    const int id = await(db.c().patchRepo->upsert(kl::PatchSnapshot{.name = "First"},
                                                  WriteSource::user, QString("U")));
    await(db.c().patchRepo->upsert(kl::PatchSnapshot{.localId = id, .name = "Renamed"},
                                   WriteSource::user, QString("U")));
    // The targeted rename goes through the same merging as a full upsert and returns the number of
    // rows changed.
    EXPECT_EQ(await(db.c().patchRepo->updateName(id, "Final", WriteSource::user)), 1);
    const auto p = db.pending();
    ASSERT_EQ(describe(p), (std::vector<std::string>{"patch:create:" + std::to_string(id)}));
    EXPECT_EQ(payloadOf(p[0])["name"], "Final");
}

// The upload marks the records it sent as synced once their answers come. An edit made while
// a create is on its way must outlive that mark, or the server keeps the row as it was sent.
TEST(UserUpsert, AnEditWhileTheCreateIsSentOutlivesItsSyncedMark) {
    kl::ScopedVirtualClock vc;
    RepoDb db;
    const int id = await(db.c().patchRepo->upsert(kl::PatchSnapshot{.name = "First"},
                                                  WriteSource::user, QString("U")));
    // This copy stands for what the upload read before sending. Its record id is the one marked as
    // synced further down.
    const auto sent = db.pending();
    ASSERT_EQ(sent.size(), 1u);
    // Time moves on so that the later check of createdAt means something: a create stamped afresh
    // would differ by three seconds.
    vc->advance(std::chrono::seconds(3));
    await(db.c().patchRepo->upsert(kl::PatchSnapshot{.localId = id, .name = "Renamed"},
                                   WriteSource::user, QString("U")));
    // The create's answer: the row is linked, the record sent is done, the pass ends.
    await(db.c().patchRepo->attachServerId(id, 500));
    // The edit stored the create again under a new id, so this mark, made with the old id, cannot
    // reach it. Had the edit changed the record in place, the mark and the clearing after it would
    // have dropped the new name.
    await(db.outbox().markSynced(*sent[0].id));
    await(db.outbox().clearSynced());

    const auto p = db.pending();
    ASSERT_EQ(describe(p), (std::vector<std::string>{"patch:create:" + std::to_string(id)}));
    EXPECT_EQ(payloadOf(p[0])["name"], "Renamed");
    // The same create for the server (its client id) and its place in the queue.
    EXPECT_EQ(p[0].clientUuid, sent[0].clientUuid);
    // Keeping the original time keeps the create ahead of records of equal priority that were
    // queued after it.
    EXPECT_EQ(p[0].createdAt, sent[0].createdAt);
    EXPECT_EQ(p[0].userId, sent[0].userId);
}

// The patch and the fixture are written as the server. The brand is written as the user and is
// stored, but its type queues no record even then.
TEST(UserUpsert, ServerWritesAndBrandsQueueNothing) {
    RepoDb db;
    const int patch = db.patch();
    db.fixture(patch);
    await(db.c().brandRepo->upsert(kl::BrandSnapshot{.name = "Acme"}, WriteSource::user));
    EXPECT_TRUE(db.pending().empty());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_brands"), "1");
}

// Patch 999 does not exist, so the insert breaks the foreign key. The mutation table is counted
// directly and not through the pending list, which would leave out records in another state.
TEST(UserUpsert, AFailedWriteStoresNeitherRowNorRecord) {
    RepoDb db;
    const auto e = awaitError(db.c().fixtureRepo->upsert(
        FixtureSnapshot{.name = "Orphan", .patchId = 999}, WriteSource::user, QString("U")));
    EXPECT_EQ(e.kind(), kl::sql::SqlError::Kind::sqlite);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures"), "0");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_mutations"), "0");
}

// Two levels are covered: the patch has a fixture and the show has a timeline row. Both parents
// are then written again by local id, and each child must still be there.
TEST(UserUpsert, UpdatingAParentKeepsItsChildren) {
    // An upsert is an update in place, never a replace that would fire the cascades.
    RepoDb db;
    const int patch = db.patch();
    const int show = db.show(patch);
    const int row = await(db.c().timelineRowRepo->upsert(
        kl::TimelineRowSnapshot{.showLocalId = show, .name = "Row"}, WriteSource::server));
    db.fixture(patch);
    await(db.c().patchRepo->upsert(kl::PatchSnapshot{.localId = patch, .name = "New"},
                                   WriteSource::user));
    await(db.c().showRepo->upsert(
        kl::ShowSnapshot{.localId = show, .name = "S", .patchLocalId = patch}, WriteSource::user));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures"), "1");
    EXPECT_EQ(
        db.scalar(QString("SELECT COUNT(*) FROM drift_timeline_rows WHERE local_id=%1").arg(row)),
        "1");
}

TEST(UserUpsert, EmptyFieldsAreStoredAsNullAndDeletedRowsComeBackUnderTheirId) {
    RepoDb db;
    const int patch = db.patch();
    const int id = db.fixture(patch);
    EXPECT_EQ(db.rows(QString("SELECT created_on, created_by_id, device_mac FROM drift_fixtures")),
              (std::vector<std::vector<QString>>{{"NULL", "NULL", "NULL"}}));
    // Deleted as the server, so the outbox stays empty and the record checked below comes from the
    // upsert alone.
    await(db.c().fixtureRepo->deleteById(id, WriteSource::server));
    EXPECT_EQ(
        await(db.c().fixtureRepo->upsert(
            FixtureSnapshot{.localId = id, .name = "Back", .patchId = patch}, WriteSource::user)),
        id);
    // The row had to be inserted again, yet the record is an update. The snapshot named a local
    // id, and the row returns under that id and not under a new one.
    EXPECT_EQ(describe(db.pending()),
              (std::vector<std::string>{"fixture:update:" + std::to_string(id)}));
}

// No user is passed to either write, so the record falls back to the current user id set on the
// cache. The creator in the snapshot is a different name, to show that it is not taken by mistake.
TEST(UserUpsert, TheRecordCarriesTheSignedInUserNeverTheCreator) {
    RepoDb db;
    await(db.c().setCurrentUserId("me"));
    const int patch = db.patch();
    const int id = db.fixture(patch, "Shared", 77);
    auto snap = *await(db.c().fixtureRepo->getById(id));
    await(db.c().fixtureRepo->upsert(snap.copyWith({.createdById = QString("someone-else")}),
                                     WriteSource::user));
    await(db.c().fixtureRepo->deleteById(id, WriteSource::user));
    const auto p = db.pending();
    // The delete replaced the waiting update of the same fixture, which is linked to server id 77,
    // so one record is left.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].operation, "delete");
    EXPECT_EQ(*p[0].userId, "me");
}

// The snapshot leaves the server id out, as a caller that knows just the local id would. The
// record and its payload must take 555 from the stored row, or the update would not say which
// cloud row it is for.
TEST(UserUpsert, EffectPresetUpdateCarriesTheStoredServerId) {
    RepoDb db;
    const int effect = db.effect("Look");
    const int preset = await(db.c().effectPresetRepo->upsert(
        kl::EffectPresetSnapshot{.effectLocalId = effect, .name = "P"}, WriteSource::server));
    await(db.c().effectPresetRepo->attachServerId(preset, 555));
    await(db.c().effectPresetRepo->upsert(
        kl::EffectPresetSnapshot{.localId = preset, .effectLocalId = effect, .name = "P2"},
        WriteSource::user, QString("U")));
    const auto p = db.pending();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(*p[0].entityServerId, 555);
    EXPECT_EQ(payloadOf(p[0])["serverId"], 555);
}

// ---- deletes ------------------------------------------------------------------------------

TEST(UserDelete, MissingRowsNeverUploadedRowsAndUploadedRows) {
    RepoDb db;
    const int patch = db.patch();
    // Deleting a row that does not exist is no error. It returns 0 and queues nothing.
    EXPECT_EQ(await(db.c().showRepo->deleteById(4242, WriteSource::user)), 0);

    // The new show has a create waiting. Deleting it removes the row and withdraws that create, so
    // the count goes from 1 back to 0.
    const int fresh = await(db.c().showRepo->upsert(
        kl::ShowSnapshot{.name = "New", .patchLocalId = patch}, WriteSource::user));
    EXPECT_EQ(await(db.outbox().countPending()), 1);
    EXPECT_EQ(await(db.c().showRepo->deleteById(fresh, WriteSource::user)), 1);
    EXPECT_EQ(await(db.outbox().countPending()), 0);

    // This show is linked to 300, so its delete has to be sent. The edit before it leaves an
    // update waiting, which the delete replaces.
    const int uploaded = db.show(patch, "Old", 300);
    await(db.c().showRepo->upsert(
        kl::ShowSnapshot{.localId = uploaded, .name = "Old 2", .patchLocalId = patch},
        WriteSource::user));
    EXPECT_EQ(await(db.c().showRepo->deleteById(uploaded, WriteSource::user)), 1);
    const auto p = db.pending();
    ASSERT_EQ(describe(p), (std::vector<std::string>{"show:delete:" + std::to_string(uploaded)}));
    EXPECT_EQ(*p[0].entityServerId, 300);
    // The payload is the row as it last was, so it has to be read before the row is gone.
    EXPECT_EQ(payloadOf(p[0])["name"], "Old 2");

    // A linked show deleted as the server adds nothing, so the one record left is that of the
    // earlier show.
    const int quiet = db.show(patch, "Quiet", 301);
    EXPECT_EQ(await(db.c().showRepo->deleteById(quiet, WriteSource::server)), 1);
    EXPECT_EQ(db.pending().size(), 1u);
}

// Deleting the patch takes the fixture, the group, the link and the show with it through the
// foreign keys. The fixture and the show have server ids on purpose: a delete without one is
// dropped by the outbox, and stray records for them would go unnoticed.
TEST(UserDelete, CascadedRowsQueueNothingOfTheirOwn) {
    RepoDb db;
    const int patch = db.patch("P", 1);
    const int fixture = db.fixture(patch, "F", 2);
    const int group = await(db.c().fixtureGroupRepo->upsert(
        kl::FixtureGroupSnapshot{.name = "G", .patchLocalId = patch}, WriteSource::server));
    await(db.c().fixtureGroupRepo->setFixturesForGroup(group, {fixture}, WriteSource::server));
    db.show(patch, "S", 3);
    await(db.c().patchRepo->deleteById(patch, WriteSource::user));
    EXPECT_EQ(describe(db.pending()),
              (std::vector<std::string>{"patch:delete:" + std::to_string(patch)}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures"), "0");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_shows"), "0");
}

// The group is deleted first but listed second, because pending records go by priority and fixture
// (2) comes before fixture_group (3).
TEST(UserDelete, FixturesGoWithoutPayloadGroupsWithTheirLinks) {
    RepoDb db;
    const int patch = db.patch();
    const int fixture = db.fixture(patch, "F", 20);
    const int group = await(db.c().fixtureGroupRepo->upsert(
        kl::FixtureGroupSnapshot{.name = "G", .patchLocalId = patch}, WriteSource::server));
    await(db.c().fixtureGroupRepo->attachServerId(group, 30));
    await(db.c().fixtureGroupRepo->setFixturesForGroup(group, {fixture}, WriteSource::server));
    EXPECT_EQ(await(db.c().fixtureGroupRepo->deleteById(group, WriteSource::user)), 1);
    // The link went with the group while the fixture itself stayed, as the next delete still finds
    // one row.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixture_group_fixtures"), "0");
    EXPECT_EQ(await(db.c().fixtureRepo->deleteById(fixture, WriteSource::user)), 1);
    const auto p = db.pending();
    ASSERT_EQ(describe(p),
              (std::vector<std::string>{"fixture:delete:" + std::to_string(fixture),
                                        "fixture_group:delete:" + std::to_string(group)}));
    // A fixture's delete is identified by its server id alone, while the group's also carries the
    // last state of the row.
    EXPECT_FALSE(p[0].payloadJson);
    EXPECT_EQ(payloadOf(p[1])["name"], "G");
}

// The effects share one priority, so the listed order is the order in which the tree walk queued
// them. A step is followed at once by its own steps, the root comes after all of its steps, and
// the fades come last. fadeA is named by both root and second but is queued once.
TEST(EffectTreeDelete, QueuesStepsDepthFirstThenTheRootThenTheFades) {
    RepoDb db;
    const int fadeA = db.effect("fadeA", {}, {}, {}, {}, 101);
    const int fadeB = db.effect("fadeB", {}, {}, {}, {}, 102);
    const int root = db.effect("root", {}, {}, fadeA, {}, 100);
    // Steps: first (index 0, with a child of its own, fading to fadeB), second (index 1,
    // sharing fadeA and naming a fade that no longer exists is not possible by FK, so it
    // fades from fadeA only).
    const int second = db.effect("second", root, 1, fadeA, {}, 104);
    // Created after second although its index is lower. Walking by local id would put second
    // first, so the expected order shows that the index decides.
    const int first = db.effect("first", root, 0, {}, fadeB, 103);
    const int grandchild = db.effect("grandchild", first, 0, {}, {}, 105);
    const int frameRow = [&] {
        const int patch = db.patch();
        const int show = db.show(patch);
        return await(db.c().timelineRowRepo->upsert(kl::TimelineRowSnapshot{.showLocalId = show},
                                                    WriteSource::server));
    }();
    // A frame placed on the deepest effect, to see what becomes of timeline rows' contents when
    // the tree is removed.
    await(db.c().timelineFrameRepo->upsert(
        kl::TimelineFrameSnapshot{.effectLocalId = grandchild, .timelineRowLocalId = frameRow},
        WriteSource::server));

    // The count is for the effect asked for, not for the six rows that disappear.
    EXPECT_EQ(await(db.c().effectRepo->deleteById(root, WriteSource::user, QString("U"))), 1);
    auto id = [](int i) { return "effect:delete:" + std::to_string(i); };
    const auto p = db.pending();
    EXPECT_EQ(describe(p), (std::vector<std::string>{id(first), id(grandchild), id(second),
                                                     id(root), id(fadeA), id(fadeB)}));
    // All six effects were given server ids, since the outbox drops a delete without one.
    for (const auto& m : p) {
        EXPECT_TRUE(m.entityServerId);
        EXPECT_TRUE(m.payloadJson);
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_effects"), "0");
    // The frame went with its effect, without a record.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_timeline_frames"), "0");
}

// The second delete, made as the user, finds no row. It returns 0 and must not queue a record
// either.
TEST(EffectTreeDelete, ServerDeleteRemovesTheTreeSilently) {
    RepoDb db;
    const int root = db.effect("root", {}, {}, {}, {}, 1);
    db.effect("step", root, 0, {}, {}, 2);
    EXPECT_EQ(await(db.c().effectRepo->deleteById(root, WriteSource::server)), 1);
    EXPECT_EQ(await(db.c().effectRepo->deleteById(root, WriteSource::user)), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_effects"), "0");
    EXPECT_TRUE(db.pending().empty());
}

// A show's scenes reach their steps at every depth and the fades of each, and nothing of other
// shows; a damaged tree that loops ends where it loops.
TEST(EffectTreeRead, TheScenesReachTheirStepsAndFadesAndNothingElse) {
    RepoDb db;
    const auto fadeA = db.effect("fadeA");
    const auto fadeB = db.effect("fadeB");
    const auto root = db.effect("root", {}, {}, fadeA);
    const auto first = db.effect("first", root, 0, {}, fadeB);
    const auto grandchild = db.effect("grandchild", first, 0);
    const auto second = db.effect("second", root, 1);
    const auto other = db.effect("other");
    db.effect("otherStep", other, 0);
    const auto lone = db.effect("lone");
    // The builder stores each effect as color, so the ones with steps are turned into sequences
    // through a separate connection. other is changed too, so that otherStep belongs to a working
    // sequence and is left out purely because nothing leads to it.
    kltest::RawDb raw(db.path);
    raw.exec(QString("UPDATE drift_effects SET type = 'sequence' WHERE local_id IN (%1, %2, %3)")
                 .arg(root)
                 .arg(first)
                 .arg(other));
    // The root made a step of its own grandchild: a loop.
    raw.exec(QString("UPDATE drift_effects SET sequence_local_id = %1, type = 'sequence' WHERE "
                     "local_id = %2")
                 .arg(grandchild)
                 .arg(root));
    // The grandchild now has the root as its step, so it gets the sequence type like the other
    // effects that have steps.
    raw.exec(
        QString("UPDATE drift_effects SET type = 'sequence' WHERE local_id = %1").arg(grandchild));
    // root is passed twice and also comes up again through the loop, yet each effect appears once
    // in the result. other and its step are absent.
    std::vector<std::int64_t> ids;
    for (const auto& e : await(db.c().effectRepo->getReachableFrom({root, lone, root})))
        ids.push_back(e.localId);
    EXPECT_EQ(ids,
              (std::vector<std::int64_t>{fadeA, fadeB, root, first, grandchild, second, lone}));
    EXPECT_TRUE(await(db.c().effectRepo->getReachableFrom({})).empty());

    // The same found from a show: its scenes (one effect twice) are the roots, and another
    // show's scenes are not.
    raw.exec("INSERT INTO drift_patches (local_id, name) VALUES (1, 'P')");
    raw.exec("INSERT INTO drift_shows (local_id, name, patch_local_id) VALUES (1, 'A', 1), "
             "(2, 'B', 1), (3, 'Empty', 1)");
    // Rows 1 and 3 belong to show 1 and row 2, between them, to show 2, so a read by show cannot
    // just take a run of row ids.
    raw.exec("INSERT INTO drift_timeline_rows (local_id, show_local_id) VALUES (1, 1), (2, 2), "
             "(3, 1)");
    // The frames are inserted as b, a, c, d, which is not the order they should be read in. root
    // is used by two frames on row 3, so show 1 names it twice.
    raw.exec(QString("INSERT INTO drift_timeline_frames (effect_local_id, timeline_row_local_id, "
                     "layout_index, name) VALUES (%1, 3, 1, 'b'), (%2, 1, 0, 'a'), (%1, 3, 0, "
                     "'c'), (%3, 2, 0, 'd')")
                 .arg(root)
                 .arg(lone)
                 .arg(other));
    const auto idsOf = [](const std::vector<kl::EffectSnapshot>& effects) {
        std::vector<std::int64_t> out;
        for (const auto& e : effects)
            out.push_back(e.localId);
        return out;
    };
    // Show 1 uses lone and root, the same roots as in the direct call above, so the result must be
    // the same list.
    EXPECT_EQ(idsOf(await(db.c().effectRepo->getReachableFromShow(1))), ids);
    EXPECT_EQ(idsOf(await(db.c().effectRepo->getReachableFromShow(2))),
              idsOf(await(db.c().effectRepo->getReachableFrom({other}))));
    // Show 3 has no timeline rows, which is an empty result and not an error.
    EXPECT_TRUE(await(db.c().effectRepo->getReachableFromShow(3)).empty());
    // The show's frames in one read, by row and then place.
    QStringList names;
    for (const auto& f : await(db.c().timelineFrameRepo->getFramesForShow(1)))
        names << f.name;
    // a is on row 1. c and b are both on row 3, at places 0 and 1, so c comes first although it
    // was inserted later.
    EXPECT_EQ(names, (QStringList{"a", "c", "b"}));
    // The same of some rows only, as a page reads the rows in view first.
    names.clear();
    // The rows are asked for as 3 then 2, but the frame of row 2 comes first: the result follows
    // the rows and not the order of the request.
    for (const auto& f : await(db.c().timelineFrameRepo->getFramesForRows({3, 2})))
        names << f.name;
    EXPECT_EQ(names, (QStringList{"d", "c", "b"}));
    EXPECT_TRUE(await(db.c().timelineFrameRepo->getFramesForRows({})).empty());
    // Row 3 holds just root, so lone must not appear, although the show's other row uses it.
    EXPECT_EQ(idsOf(await(db.c().effectRepo->getReachableFromRows({3}))),
              idsOf(await(db.c().effectRepo->getReachableFrom({root}))));
    EXPECT_EQ(idsOf(await(db.c().effectRepo->getReachableFromRows({1, 3}))), ids);
    EXPECT_TRUE(await(db.c().effectRepo->getReachableFromRows({})).empty());
}

// A show's frames and its scenes' effects, read in one pass each, are what the typed reads of
// the same rows give: every column, NULLs, texts that repeat and change, and dates on both
// sides of both summer-time changes reading back as local time. A date that is no date fails
// the read as the typed read fails.
TEST(ShowRead, FramesAndEffectsAreWhatTheTypedReadsGive) {
    // The time changes checked here exist in this zone, so the test sets it and does not depend on
    // the machine's own. Declared first, it stays in force until the store is closed.
    kltest::ZoneScope zone("Europe/Berlin");
    RepoDb db;
    const auto fade = db.effect("fade", {}, {}, {}, {}, 7);
    const auto lit = db.effect("lit", {}, {}, fade);
    kltest::RawDb raw(db.path);
    // The sequence index is written as 2.0, a value an integer field must still read as 2, and the
    // creator is set to NULL.
    raw.exec(QString("UPDATE drift_effects SET channel_updates = '{\"1\":255}', created_by_id = "
                     "NULL, sequence_index = 2.0 WHERE local_id = %1")
                 .arg(lit));
    raw.exec("INSERT INTO drift_patches (local_id, name) VALUES (1, 'P')");
    raw.exec("INSERT INTO drift_shows (local_id, name, patch_local_id) VALUES (1, 'A', 1)");
    raw.exec("INSERT INTO drift_timeline_rows (local_id, show_local_id) VALUES (1, 1), (2, 1)");
    // Spring forward at 2025-03-30 01:00 UTC, fall back at 2025-10-26 01:00 UTC.
    const char* dates[] = {"1743296399", "1743296400", "1743300000", "1743292800", "1761440399",
                           "1761440400", "1761444000", "NULL",       "0",          "-86400"};
    // Read in frame order, these give u, NULL, v, u, NULL, u on row 1 and u, u, u, v on row 2. A
    // reader that carries a text over from the frame before would be caught by the NULLs and the
    // changes.
    const char* creators[] = {"'u'", "'u'", "NULL", "'u'", "'v'"};
    // Ten frames, one per date. Odd ones use lit and have a server id, even ones use fade and have
    // none. Frames 0, 3, 6 and 9 go on row 2 and the others on row 1. Layout indexes 1, 5 and 9
    // are written as reals. Frame 1, for example, is lit on row 1 at 1.0, lasting 501, named same,
    // with server id 101 and creator u.
    for (int i = 0; i < int(std::size(dates)); ++i)
        raw.exec(QString("INSERT INTO drift_timeline_frames (effect_local_id, "
                         "timeline_row_local_id, layout_index, duration, name, server_id, "
                         "source_preset_local_id, created_by_id, updated_on) VALUES (%1, %2, "
                         "%3, %4, '%5', %6, NULL, %7, %8)")
                     .arg(i % 2 ? lit : fade)
                     .arg(i % 3 ? 1 : 2)
                     .arg(i % 4 == 1 ? QString("%1.0").arg(i) : QString::number(i))
                     .arg(500 + i)
                     .arg(i < 4 ? QString("same") : QString("s%1").arg(i))
                     .arg(i % 2 ? QString::number(100 + i) : QString("NULL"))
                     .arg(creators[i % 5])
                     .arg(dates[i]));

    // The typed reads take one row at a time. Putting row 1 before row 2 gives the order of the
    // whole-show read, so the two lists can be compared place by place.
    auto typed = await(db.c().timelineFrameRepo->getFramesForRow(1));
    for (auto& f : await(db.c().timelineFrameRepo->getFramesForRow(2)))
        typed.push_back(std::move(f));
    const auto frames = await(db.c().timelineFrameRepo->getFramesForShow(1));
    // Asserted, because the loop below uses the same index in both lists.
    ASSERT_EQ(frames.size(), std::size(dates));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(frames[i].toString().toStdString());
        EXPECT_EQ(frames[i], typed[i]);
        // The frame whose date is NULL has no value to look at. The others must come back as local
        // time, since equal instants alone would not show in which form they are held.
        if (frames[i].updatedOn) {
            EXPECT_FALSE(frames[i].updatedOn->isUtc());
        }
    }
    // Sorting both results by local id makes the comparison independent of the order in which each
    // read finds the effects.
    const auto byId = [](std::vector<kl::EffectSnapshot> v) {
        std::sort(v.begin(), v.end(),
                  [](const auto& a, const auto& b) { return a.localId < b.localId; });
        return v;
    };
    const auto effects = byId(await(db.c().effectRepo->getReachableFromShow(1)));
    // fade is used by frames and is also the fade of lit, but it is counted once. It was created
    // first, so effects[1] below is lit.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects, byId(await(db.c().effectRepo->getReachableFrom({fade, lit}))));
    EXPECT_EQ(effects[1].sequenceIndex, 2);
    EXPECT_FALSE(effects[1].createdById);

    // Layout index 1 belongs to frame 1, which is on row 1. That is why the read of row 1 must
    // fail along with the read of the show.
    raw.exec("UPDATE drift_timeline_frames SET updated_on = 'soon' WHERE layout_index = 1");
    for (const auto& err : {kltest::awaitError(db.c().timelineFrameRepo->getFramesForShow(1)),
                            kltest::awaitError(db.c().timelineFrameRepo->getFramesForRow(1))}) {
        // The failure is one of mapping a value, not of running the query, and the message names
        // the column so the bad value can be found.
        EXPECT_EQ(err.kind(), kl::sql::SqlError::Kind::mapping);
        EXPECT_TRUE(err.message().contains(QStringLiteral("updated_on"))) << err.what();
    }
}

// ---- targeted updates ---------------------------------------------------------------------

TEST(TargetedUpdate, RenameAndFrameEditsQueueTheUpdatedSnapshot) {
    RepoDb db;
    // There is no patch 99, so nothing is changed. The list of records checked at the end also
    // shows that nothing was queued for it.
    EXPECT_EQ(await(db.c().patchRepo->updateName(99, "x", WriteSource::user)), 0);
    const int patch = db.patch("Old", 10);
    EXPECT_EQ(await(db.c().patchRepo->updateName(patch, "New", WriteSource::user)), 1);
    const int show = db.show(patch);
    const int row = await(db.c().timelineRowRepo->upsert(
        kl::TimelineRowSnapshot{.showLocalId = show}, WriteSource::server));
    const int effect = db.effect("e");
    std::vector<std::int64_t> frames;
    // Three neighbouring frames at places 0, 1 and 2, of which only the middle one is edited.
    for (int i = 0; i < 3; ++i)
        frames.push_back(await(
            db.c().timelineFrameRepo->upsert(kl::TimelineFrameSnapshot{.effectLocalId = effect,
                                                                       .timelineRowLocalId = row,
                                                                       .layoutIndex = i,
                                                                       .duration = 500},
                                             WriteSource::server)));
    // With server ids attached and no creates waiting, the edits below are queued as updates.
    for (int f : frames)
        await(db.c().timelineFrameRepo->attachServerId(f, 1000 + f));
    EXPECT_EQ(await(db.c().timelineFrameRepo->updateLayoutIndex(frames[1], 7, WriteSource::user)),
              1);
    EXPECT_EQ(await(db.c().timelineFrameRepo->updateDuration(frames[1], 900, WriteSource::user)),
              1);
    // Moving the middle frame to 7 does not renumber the others, and each of the two edits leaves
    // the other's column alone.
    EXPECT_EQ(db.rows(QString(
                  "SELECT layout_index, duration FROM drift_timeline_frames ORDER BY local_id")),
              (std::vector<std::vector<QString>>{{"0", "500"}, {"7", "900"}, {"2", "500"}}));
    const auto p = db.pending();
    // Two edits of one frame leave one update, whose payload holds both new values. The patch
    // comes first because of its lower priority number.
    ASSERT_EQ(describe(p),
              (std::vector<std::string>{"patch:update:" + std::to_string(patch),
                                        "timeline_frame:update:" + std::to_string(frames[1])}));
    EXPECT_EQ(payloadOf(p[0])["name"], "New");
    // Times leave in UTC, marked by the Z, although the store hands them back as local time.
    EXPECT_TRUE(payloadOf(p[0])["updatedOn"].get<std::string>().ends_with("Z"));
    EXPECT_EQ(payloadOf(p[1])["layoutIndex"], 7);
    EXPECT_EQ(payloadOf(p[1])["duration"], 900);
}

TEST(Reads, DuplicatedServerIdsAreAClearErrorNotACrash) {
    RepoDb db;
    const int patch = db.patch();
    const int a = await(db.c().fixtureGroupRepo->upsert(
        kl::FixtureGroupSnapshot{.name = "a", .patchLocalId = patch}, WriteSource::server));
    const int b = await(db.c().fixtureGroupRepo->upsert(
        kl::FixtureGroupSnapshot{.name = "b", .patchLocalId = patch}, WriteSource::server));
    // This table accepts the same server id on two rows, so the attach succeeds and the trouble
    // shows on reading. getLocalId must then report it, because picking either group would be a
    // guess.
    await(db.c().fixtureGroupRepo->attachServerId(a, 5));
    await(db.c().fixtureGroupRepo->attachServerId(b, 5));
    const auto e = awaitError(db.c().fixtureGroupRepo->getLocalId(5));
    EXPECT_TRUE(e.message().contains("more than one row")) << e.message().toStdString();
    // In a table where server ids are unique, attaching a taken one fails and changes nothing.
    const int f1 = db.fixture(patch, "1", 8);
    const int f2 = db.fixture(patch, "2");
    awaitError(db.c().fixtureRepo->attachServerId(f2, 8));
    // Server id 8 still leads to the first fixture, and the second is left without any server id.
    EXPECT_EQ(await(db.c().fixtureRepo->getLocalId(8)), std::optional<std::int64_t>(f1));
    EXPECT_FALSE(await(db.c().fixtureRepo->getServerId(f2)));
}

// Row ids and cloud ids count past 2^32: each must still name its own row all the way through
// the repositories and the outbox. The neighbours carry the ids a cut to 32 bits would give.
TEST(WideIds, IdsAbove2To32NameTheirOwnRowsThroughTheOutbox) {
    RepoDb db;
    constexpr std::int64_t serverId = 5000000000; // above 2^32
    // 5000000000 less 4294967296 is 705032704, the value left when just the low 32 bits are kept.
    constexpr std::int64_t cutServerId = serverId - (1LL << 32);
    const std::int64_t patch = db.patch();
    auto& fixtures = *db.c().fixtureRepo;
    // The neighbour is really stored under the shortened id, so a cut anywhere would find the row
    // named Cut and fail on its name, instead of finding nothing.
    await(fixtures.upsertManyFromServer(
        {kl::FixtureSnapshot{.serverId = cutServerId, .name = "Cut", .patchId = patch},
         kl::FixtureSnapshot{.serverId = serverId, .name = "Wide", .patchId = patch}}));
    const auto local = await(fixtures.getLocalId(serverId));
    ASSERT_TRUE(local);
    EXPECT_EQ(await(fixtures.getById(*local))->name, "Wide");
    EXPECT_EQ(await(fixtures.getServerId(*local)), serverId);
    // The bulk lookups have to keep the width in both the keys and the values of the map.
    EXPECT_EQ(await(fixtures.mapServerToLocalIds({serverId})), (kl::IdMap{{serverId, *local}}));
    EXPECT_EQ(await(fixtures.mapLocalToServerIds({*local})), (kl::IdMap{{*local, serverId}}));

    // A user edit queues the wide server id, in the record and in its payload.
    auto snap = *await(fixtures.getById(*local));
    await(fixtures.upsert(snap.copyWith({.name = QString("Wide 2")}), WriteSource::user,
                          QString("U")));
    auto p = db.pending();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].entityLocalId, *local);
    EXPECT_EQ(p[0].entityServerId, serverId);
    EXPECT_EQ(payloadOf(p[0])["serverId"], serverId);
    // Read as text through the separate connection, so this checks the stored column itself and
    // not just the value after the repository has read it.
    EXPECT_EQ(db.scalar("SELECT entity_server_id FROM drift_mutations"), "5000000000");
    // Its delete names the same cloud row, and the neighbour is untouched.
    await(fixtures.deleteById(*local, WriteSource::user, QString("U")));
    p = db.pending();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].operation, "delete");
    EXPECT_EQ(p[0].entityServerId, serverId);
    // A delete that used the shortened id would have removed this row.
    EXPECT_EQ(await(fixtures.getById(*await(fixtures.getLocalId(cutServerId))))->name, "Cut");

    // A local id above 2^32 is queued and read back as itself.
    constexpr std::int64_t wideLocal = 6000000000;
    // 6000000000 less 4294967296 is 1705032704. That patch is stored first, as the server, so it
    // queues no record that could be mistaken for the wide one's.
    const std::int64_t cutLocal = wideLocal - (1LL << 32);
    auto& patches = *db.c().patchRepo;
    await(
        patches.upsert(kl::PatchSnapshot{.localId = cutLocal, .name = "Cut"}, WriteSource::server));
    // No patch has this id yet, so the row is inserted under the id given, and the same id is
    // returned.
    EXPECT_EQ(await(patches.upsert(kl::PatchSnapshot{.localId = wideLocal, .name = "Wide"},
                                   WriteSource::user, QString("U"))),
              wideLocal);
    EXPECT_EQ(await(patches.getById(wideLocal))->name, "Wide");
    p = db.pending();
    // The fixture's delete is still waiting too, so the patch record is searched for by type and
    // not taken by position.
    const auto queued = std::find_if(
        p.begin(), p.end(), [](const kl::MutationEntity& m) { return m.entityType == "patch"; });
    ASSERT_NE(queued, p.end());
    EXPECT_EQ(queued->entityLocalId, wideLocal);
    // Reading the single record by its own id must keep the width as the listing does.
    EXPECT_EQ(await(db.outbox().getById(*queued->id))->entityLocalId, wideLocal);
}

} // namespace

// Every column of a stored row comes back in its snapshot field: values apart from every
// default where a column holds one, none where it may be NULL.
TEST(StoredFields, EveryFieldComesBackAsWritten) {
    RepoDb db;
    const std::int64_t patchId = db.patch();
    // The store reads its times back in local time.
    const auto created = kl::DateTime::utc(2026, 3, 4, 5, 6, 7).toLocal();
    const auto updated = kl::DateTime::utc(2026, 3, 5, 8, 9, 10).toLocal();

    // The two times differ, as do the numbers, so two columns swapped in reading or writing would
    // show. deviceMac is left empty to check that NULL comes back as no value.
    FixtureSnapshot fixture{.name = "Wash",
                            .createdOn = created,
                            .createdById = "user-7",
                            .startingDmxAddress = 301,
                            .patchId = patchId,
                            .universe = 3,
                            .uniqueDmxId = "uid-1",
                            .deviceMac = std::nullopt,
                            .devicePortIndex = 2,
                            .shared = true,
                            .isDeprecated = true,
                            .updatedOn = updated,
                            .verified = true,
                            .rdmDeviceModel = 4660};
    // The local id is known only after the insert and is copied into the expected snapshot, so
    // that the comparison can cover the whole object. Written as the server, the row keeps user-7
    // as its creator.
    fixture.localId = await(db.c().fixtureRepo->upsert(fixture, WriteSource::server));
    const auto storedFixture = await(db.c().fixtureRepo->getById(fixture.localId));
    ASSERT_TRUE(storedFixture);
    EXPECT_EQ(*storedFixture, fixture);

    // Here it is the creator that stays empty, and the panel's JSON text must come back exactly as
    // given.
    kl::QueuePlaybackPanelSnapshot panel{.name = "Front",
                                         .patchLocalId = patchId,
                                         .panelUIJson = "{\"tempo\":120}",
                                         .createdById = std::nullopt,
                                         .createdOn = created,
                                         .updatedOn = updated};
    panel.localId = await(db.c().queuePlaybackPanelRepo->upsert(panel, WriteSource::server));
    const auto storedPanel = await(db.c().queuePlaybackPanelRepo->getById(panel.localId));
    ASSERT_TRUE(storedPanel);
    EXPECT_EQ(*storedPanel, panel);
}
