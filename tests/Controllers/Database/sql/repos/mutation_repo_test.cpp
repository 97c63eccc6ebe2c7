/*
 * Exercises the outbox directly, with hand-built records for local ids that need no stored row
 * behind them. Adding a record merges it with what is already pending for the same type and local
 * id, and the step sequences spell out what remains. Other tests follow a record through its later
 * life: listing by priority, failed attempts, the reset of dead letters, the synced mark and the
 * final clearing. Each test opens its own store, so ids and counts start fresh. The last test pins
 * the priority table that the listing order rests on.
 */
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Database/sql/repos/sync_priority.h"
#include "Controllers/Helpers/clock.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kltest;
using kl::MutationEntity;

namespace {

// Two records built with the default type and local id concern the same row, so they merge in the
// outbox. An empty payload leaves payloadJson unset, and the priority follows from the type.
MutationEntity record(const QString& op, int localId = 7, std::optional<std::int64_t> serverId = {},
                      const QString& payload = {}, const QString& type = "fixture") {
    MutationEntity m(localId, type, op, kl::getSyncPriority(type));
    m.entityServerId = serverId;
    if (!payload.isEmpty()) m.payloadJson = payload;
    return m;
}

// One call of add. An empty server id stands for a row that has not been uploaded yet.
struct Step {
    const char* op;
    std::optional<std::int64_t> serverId;
    const char* payload;
};
// The name also becomes part of the generated test's name, so it must be unique in the suite and
// free of spaces and punctuation.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    // Pending records afterwards: operation and payload.
    std::vector<std::pair<std::string, std::string>> pending;
};

class OutboxSequence : public ::testing::TestWithParam<Sequence> {};

// The steps all concern fixture 7 and are added one at a time, each meeting what the earlier ones
// left. The whole list is compared, so a record too many fails as well as a missing one.
TEST_P(OutboxSequence, LeavesThePendingRecordsTheServerStillNeeds) {
    RepoDb db;
    for (const Step& s : GetParam().steps)
        await(db.outbox().add(record(s.op, 7, s.serverId, s.payload)));
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& m : db.pending())
        got.emplace_back(m.operation.toStdString(), m.payloadJson.value_or("").toStdString());
    EXPECT_EQ(got, GetParam().pending);
}

// What counts is whether the server knows the row. A delete cancels a waiting create, and without
// a server id it leaves nothing at all. With server id 40 the delete replaces the waiting updates
// and stays. Repeated updates shrink to the last one, so u1, u2, u3 leaves u3, while an update
// after a create stays a create and brings its own payload.
INSTANTIATE_TEST_SUITE_P(
    Coalescing, OutboxSequence,
    ::testing::Values(
        Sequence{
            "CreateUpdateUpdateDelete",
            {{"create", {}, "c"}, {"update", {}, "u1"}, {"update", {}, "u2"}, {"delete", {}, "d"}},
            {}},
        Sequence{"CreateThenDeleteBeforeUpload", {{"create", {}, "c"}, {"delete", {}, "d"}}, {}},
        // An edit made while the create waits is carried by the create, not lost.
        Sequence{"CreateThenUpdates",
                 {{"create", {}, "c"}, {"update", {}, "u1"}, {"update", {}, "u2"}},
                 {{"create", "u2"}}},
        Sequence{"ThreeUpdatesAfterSync",
                 {{"update", 40, "u1"}, {"update", 40, "u2"}, {"update", 40, "u3"}},
                 {{"update", "u3"}}},
        Sequence{"DeleteOfUploadedRowReplacesUpdates",
                 {{"update", 40, "u1"}, {"delete", 40, "d"}},
                 {{"delete", "d"}}},
        // A row that never reached the cloud leaves nothing behind, updates included.
        Sequence{"DeleteWithoutServerIdWithdrawsUpdates",
                 {{"update", {}, "u1"}, {"delete", {}, "d"}},
                 {}},
        Sequence{"DeleteWithoutAnythingPending", {{"delete", {}, "d"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Local id 7 occurs under two types and show occurs with two local ids. Merging on just one of the
// two keys would leave fewer than three records.
TEST(DriftMutationRepo, CoalescesPerEntityTypeAndLocalId) {
    RepoDb db;
    await(db.outbox().add(record("update", 7, 40, "row", "timeline_row")));
    await(db.outbox().add(record("update", 7, 41, "show", "show")));
    await(db.outbox().add(record("update", 8, 42, "other", "show")));
    EXPECT_EQ(db.pending().size(), 3u);
}

TEST(DriftMutationRepo, AddYieldsTheNewIdOrZeroWhenNothingIsStored) {
    RepoDb db;
    const qint64 id = await(db.outbox().add(record("create")));
    EXPECT_GT(id, 0);
    // An edit of a row whose create waits stores the create again, under a new id.
    EXPECT_GT(await(db.outbox().add(record("update"))), id);
    // The create stored again took the place of the first one, so one record is waiting and not
    // two.
    EXPECT_EQ(await(db.outbox().countPending()), 1);
    // The delete withdraws the waiting create and is not stored itself, so there is no id to
    // return.
    EXPECT_EQ(await(db.outbox().add(record("delete"))), 0);
    EXPECT_EQ(await(db.outbox().countPending()), 0);
}

// A create is given a client id if it has none, and one that is already set is kept. The four
// records use different local ids so that none of them merge.
TEST(DriftMutationRepo, CreatesGetAVersion4ClientUuidOthersNever) {
    RepoDb db;
    await(db.outbox().add(record("create", 1)));
    MutationEntity keep = record("create", 2);
    keep.clientUuid = "given";
    await(db.outbox().add(keep));
    await(db.outbox().add(record("update", 3, 50)));
    await(db.outbox().add(record("delete", 4, 51)));
    const auto p = db.pending();
    ASSERT_EQ(p.size(), 4u);
    // The 4 that opens the third group is the UUID version, and 8, 9, a or b at the start of the
    // fourth is its variant.
    const QRegularExpression v4(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(v4.match(*p[0].clientUuid).hasMatch()) << p[0].clientUuid->toStdString();
    EXPECT_EQ(*p[1].clientUuid, "given");
    EXPECT_FALSE(p[2].clientUuid);
    EXPECT_FALSE(p[3].clientUuid);
    EXPECT_NE(kl::generateClientUuid(), kl::generateClientUuid());
}

// The show is queued first but has priority 9, so it is listed last. The patch, queued five
// seconds later, comes first with priority 1, and the fixtures follow with 2.
TEST(DriftMutationRepo, ListsPendingByPriorityThenTimeThenQueueOrder) {
    // Declared before the store, so the virtual clock is in place when the store opens and is
    // still there when it closes.
    kl::ScopedVirtualClock vc;
    RepoDb db;
    await(db.outbox().add(record("update", 1, 10, "show", "show")));
    vc->advance(std::chrono::seconds(5));
    await(db.outbox().add(record("update", 2, 11, "patch", "patch")));
    // Three records of the same second keep the order they were queued in.
    for (int i = 3; i <= 5; ++i)
        await(db.outbox().add(record("update", i, 20 + i, "", "fixture")));
    EXPECT_EQ(describe(db.pending()),
              (std::vector<std::string>{"patch:update:2", "fixture:update:3", "fixture:update:4",
                                        "fixture:update:5", "show:update:1"}));
}

// Three records go through different numbers of failures: a fails twice, b five times and c four
// times.
TEST(DriftMutationRepo, FailedAttemptsDeadLettersAndClearing) {
    RepoDb db;
    auto& o = db.outbox();
    const qint64 a = await(o.add(record("update", 1, 10)));
    const qint64 b = await(o.add(record("update", 2, 11)));
    const qint64 c = await(o.add(record("update", 3, 12)));
    // The result is the number of records changed and not the attempt count, so it is 1 both times
    // for a and 0 for the unknown id 999.
    EXPECT_EQ(await(o.recordFailedAttempt(a, "first")), 1);
    EXPECT_EQ(await(o.recordFailedAttempt(a, "second")), 1);
    EXPECT_EQ(await(o.recordFailedAttempt(999, "none")), 0);
    const auto ra = await(o.getById(a));
    ASSERT_TRUE(ra);
    EXPECT_EQ(ra->syncAttempts, 2);
    EXPECT_EQ(*ra->lastSyncError, "second");
    EXPECT_TRUE(ra->lastSyncAttempt);

    // Five attempts make a dead letter. c stops one short, to show that the reset leaves it alone.
    for (int i = 0; i < 5; ++i)
        await(o.recordFailedAttempt(b, "x"));
    for (int i = 0; i < 4; ++i)
        await(o.recordFailedAttempt(c, "x"));
    // One failed attempt is enough to be listed, dead letter or not.
    EXPECT_EQ(
        describe(await(o.listFailed())),
        (std::vector<std::string>{"fixture:update:1", "fixture:update:2", "fixture:update:3"}));
    EXPECT_EQ(await(o.resetDeadLetters()), 1); // only b had 5
    EXPECT_EQ(await(o.getById(b))->syncAttempts, 0);
    EXPECT_FALSE(await(o.getById(b))->lastSyncError);
    EXPECT_EQ(await(o.getById(c))->syncAttempts, 4);

    // Nothing has been marked as synced yet, so nothing is removed, however often the records have
    // failed.
    EXPECT_EQ(await(o.clearSynced()), 0);
    EXPECT_EQ(await(o.markSynced(a)), 1);
    // a is synced, b went back to 0 attempts.
    EXPECT_EQ(describe(await(o.listFailed())), (std::vector<std::string>{"fixture:update:3"}));
    // Marking a record as synced keeps it in the table. It is this call that deletes it, after
    // which getById finds nothing.
    EXPECT_EQ(await(o.clearSynced()), 1);
    EXPECT_FALSE(await(o.getById(a)));
}

// Unlike add, update merges nothing: it overwrites the record with the given id, which then reads
// back equal to the copy. A record that was never stored has no id and is refused.
TEST(DriftMutationRepo, UpdateRewritesARecordAndRefusesOneWithoutId) {
    RepoDb db;
    const qint64 id = await(db.outbox().add(record("update", 1, 10, "p")));
    auto m = *await(db.outbox().getById(id));
    m = m.copyWith({.operation = QString("create"), .clientUuid = QString("u")});
    EXPECT_EQ(await(db.outbox().update(m)), 1);
    EXPECT_EQ(*await(db.outbox().getById(id)), m);
    const auto e = awaitError(db.outbox().update(record("update")));
    EXPECT_EQ(e.message(), "Cannot update mutation without id");
}

// The first count arrives on subscribing, before any change. Each later count is awaited before
// the next write, so that two changes cannot fold into one event and hide the 1 between the zeros.
TEST(DriftMutationRepo, WatchPendingCountFollowsEveryChange) {
    RepoDb db;
    std::vector<std::int64_t> counts;
    auto sub = db.outbox().watchPendingCount().listen([&](const int& n) { counts.push_back(n); });
    ASSERT_TRUE(waitFor([&] { return counts.size() == 1; }));
    await(db.outbox().add(record("create", 1)));
    ASSERT_TRUE(waitFor([&] { return counts.size() == 2; }));
    await(db.outbox().add(record("delete", 1)));
    ASSERT_TRUE(waitFor([&] { return counts.size() == 3; }));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{0, 1, 0}));
}

// Lower numbers are uploaded first, so patches (1) go before fixtures (2), groups (3) and their
// links (4). Names are matched exactly: some types are listed with a hyphen too, but Fixture and
// fixture-group-fixture are not, and fall to 50 like an unknown or empty type.
TEST(SyncPriority, FollowsTheTable) {
    const std::vector<std::pair<const char*, int>> cases{{"fixture_profile", 1},
                                                         {"fixture-profile", 1},
                                                         {"patch", 1},
                                                         {"fixture", 2},
                                                         {"fixture_group", 3},
                                                         {"fixture_group_fixture", 4},
                                                         {"effect", 5},
                                                         {"preset", 6},
                                                         {"panel-item-preset", 6},
                                                         {"playback_file", 8},
                                                         {"show", 9},
                                                         {"timeline_frame", 11},
                                                         {"effects_panel_show", 18},
                                                         {"brand", 50},
                                                         {"Fixture", 50},
                                                         {"fixture-group-fixture", 50},
                                                         {"", 50}};
    for (const auto& [type, priority] : cases)
        EXPECT_EQ(kl::getSyncPriority(type), priority) << type;
}

} // namespace
