// Link sets: the members of a fixture group and the show entries of a show queue, with their
// outbox records in the same transaction.
#include "Controllers/Database/sql/repos/repo_test_support.h"

#include <gtest/gtest.h>

using namespace kltest;
using kl::EffectsPanelShowSnapshot;

namespace {

// The members are initialised in the order they are declared, after the RepoDb base has opened the
// store. The fixtures and the group use patchId, so it has to stay above them. All the rows are
// written as the server, which leaves the outbox empty at the start of a test.
struct GroupFixture : RepoDb {
    int patchId = patch();
    int f1 = fixture(patchId, "1");
    int f2 = fixture(patchId, "2");
    int f3 = fixture(patchId, "3");
    int group = await(c().fixtureGroupRepo->upsert(
        kl::FixtureGroupSnapshot{.name = "G", .patchLocalId = patchId}, WriteSource::server));
    kl::FixtureGroupRepository& g() { return *c().fixtureGroupRepo; }
};

// The stored set {f1, f2} is compared with the wanted set {f2, f3}. f2 is in both and gets no
// record, f3 gets a create and f1 a delete.
TEST(GroupMembers, UserChangesQueueOneRecordPerAddedAndRemovedMember) {
    GroupFixture t;
    await(t.g().setFixturesForGroup(t.group, {t.f1, t.f2}, WriteSource::server));
    EXPECT_TRUE(t.pending().empty());
    await(t.g().setFixturesForGroup(t.group, {t.f2, t.f3}, WriteSource::user, QString("U")));
    auto p = t.pending();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].operation, "create");
    EXPECT_EQ(p[0].entityType, "fixture_group_fixture");
    EXPECT_EQ(p[0].syncPriority, 4);
    // A link has no id of its own, so its record is filed under the group's local id. Which
    // fixture it concerns is told by the payload alone.
    EXPECT_EQ(p[0].entityLocalId, t.group);
    EXPECT_FALSE(p[0].entityServerId);
    EXPECT_EQ(payloadOf(p[0]),
              (kl::Json{{"fixture_group_local_id", t.group}, {"fixture_local_id", t.f3}}));
    EXPECT_EQ(p[1].operation, "delete");
    EXPECT_EQ(p[1].entityServerId, std::optional<std::int64_t>(t.group));
    EXPECT_EQ(payloadOf(p[1])["fixture_local_id"], t.f1);
    EXPECT_EQ(*p[1].userId, "U");

    // Setting the stored list again finds no difference, so the count stays at 2.
    await(t.g().setFixturesForGroup(t.group, {t.f2, t.f3}, WriteSource::user, QString("U")));
    EXPECT_EQ(t.pending().size(), 2u);
    // Clearing removes f2 and f3 and adds two deletes, making 4. The create still waiting for f3
    // is not withdrawn: records of links in one group share a type and local id, and must not be
    // merged as the records of a single row are.
    await(t.g().setFixturesForGroup(t.group, {}, WriteSource::user, QString("U")));
    EXPECT_EQ(t.pending().size(), 4u);
    EXPECT_TRUE(await(t.g().getFixtureIdsForGroup(t.group)).empty());
}

// One list names a fixture twice, the other names a fixture that does not exist. Both leave f1
// out, so its link is still there afterwards only if the whole change was undone.
TEST(GroupMembers, AFailedChangeKeepsTheOldLinksAndTheOutbox) {
    GroupFixture t;
    await(t.g().setFixturesForGroup(t.group, {t.f1}, WriteSource::server));
    awaitError(t.g().setFixturesForGroup(t.group, {t.f2, t.f2}, WriteSource::user));
    awaitError(t.g().setFixturesForGroup(t.group, {t.f2, 999}, WriteSource::user));
    EXPECT_EQ(await(t.g().getFixtureIdsForGroup(t.group)), (std::vector<std::int64_t>{t.f1}));
    EXPECT_TRUE(t.pending().empty());
    EXPECT_EQ(await(t.g().getByIdWithFixtures(t.group))->fixtureIds,
              (std::vector<std::int64_t>{t.f1}));
    // A plain getById leaves the member list unset, which is different from an empty list. The
    // ingest of a group treats the two differently as well.
    EXPECT_FALSE(await(t.g().getById(t.group))->fixtureIds);
}

// As in GroupFixture, the declaration order matters: the shows and the panel need patchId.
struct QueueFixture : RepoDb {
    int patchId = patch();
    int a = show(patchId, "A");
    int b = show(patchId, "B");
    int panel = await(c().effectsPanelRepo->upsert(
        kl::EffectsPanelSnapshot{.patchLocalId = patchId, .name = "Q", .type = "show-queue"},
        WriteSource::server));
    kl::EffectsPanelRepository& q() { return *c().effectsPanelRepo; }
    // The link carries no local id, so when a list is set the repository has to find the stored
    // link by its show.
    EffectsPanelShowSnapshot link(int show, int order) {
        return {.effectsPanelLocalId = panel, .showLocalId = show, .orderIndex = order};
    }
    // (show, order) of the stored links in order, with their local ids.
    std::vector<std::vector<std::int64_t>> links() {
        // Each inner vector is {local id, show, order}, so before[1][0] in the tests is the local
        // id of the second link.
        std::vector<std::vector<std::int64_t>> out;
        for (const auto& l : await(q().getShowLinksForPanel(panel)))
            out.push_back({l.localId, l.showLocalId, l.orderIndex});
        return out;
    }
    // Stored and uploaded: every link gets a server id.
    void seed(std::vector<EffectsPanelShowSnapshot> ls) {
        // Writing as the server queues nothing. The server id is 500 plus the local id, so a test
        // can work out the expected value from the local id alone.
        await(q().setShowsForPanel(panel, std::move(ls), WriteSource::server));
        for (const auto& l : await(q().getShowLinksForPanel(panel)))
            await(q().attachShowLinkServerId(l.localId, 500 + l.localId));
    }
};

// A at 0 and B at 1 become B at 0 and A at 1. Each link is matched by its show and keeps its local
// id, so the swap is two updates, with no delete and no create.
TEST(ShowLinks, ReorderWritesPositionsOnlyAndKeepsIds) {
    QueueFixture t;
    t.seed({t.link(t.a, 0), t.link(t.b, 1)});
    const auto before = t.links();
    await(t.q().setShowsForPanel(t.panel, {t.link(t.b, 0), t.link(t.a, 1)}, WriteSource::user));
    const auto after = t.links();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], (std::vector<std::int64_t>{before[1][0], t.b, 0}));
    EXPECT_EQ(after[1], (std::vector<std::int64_t>{before[0][0], t.a, 1}));
    const auto p = t.pending();
    ASSERT_EQ(p.size(), 2u);
    for (const auto& m : p) {
        EXPECT_EQ(m.operation, "update");
        EXPECT_EQ(*m.entityServerId, 500 + m.entityLocalId);
    }
    // The same list again changes nothing.
    await(t.q().setShowsForPanel(t.panel, {t.link(t.b, 0), t.link(t.a, 1)}, WriteSource::user));
    EXPECT_EQ(t.pending().size(), 2u);
}

// The stored queue is A, B, A and the wanted one A, A. The first A takes the first stored A, which
// is already at 0 and needs no record. The second takes the stored link at 2, which moves to 1. B
// is left without a match and is deleted.
TEST(ShowLinks, MatchingGoesByShowInPositionOrder) {
    QueueFixture t;
    t.seed({t.link(t.a, 0), t.link(t.b, 1), t.link(t.a, 2)});
    const auto before = t.links();
    await(t.q().setShowsForPanel(t.panel, {t.link(t.a, 0), t.link(t.a, 1)}, WriteSource::user));
    EXPECT_EQ(t.links(), (std::vector<std::vector<std::int64_t>>{{before[0][0], t.a, 0},
                                                                 {before[2][0], t.a, 1}}));
    EXPECT_EQ(
        describe(t.pending()),
        (std::vector<std::string>{"effects_panel_show:delete:" + std::to_string(before[1][0]),
                                  "effects_panel_show:update:" + std::to_string(before[2][0])}));
}

TEST(ShowLinks, NewEntriesAreInsertedInOrderAndWithdrawnBeforeUpload) {
    QueueFixture t;
    t.seed({t.link(t.a, 0)});
    await(t.q().setShowsForPanel(t.panel, {t.link(t.a, 0), t.link(t.b, 1), t.link(t.a, 2)},
                                 WriteSource::user, QString("U")));
    const auto l = t.links();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(describe(t.pending()),
              (std::vector<std::string>{"effects_panel_show:create:" + std::to_string(l[1][0]),
                                        "effects_panel_show:create:" + std::to_string(l[2][0])}));
    // The links passed in had no local id, so the payload must be built after the insert, from the
    // id the row was given.
    EXPECT_EQ(payloadOf(t.pending()[0])["localId"], l[1][0]);
    // Removing a link whose create is still pending leaves nothing to upload for it.
    await(t.q().removeShowsFromPanel(t.panel, {t.b}, WriteSource::user, QString("U")));
    EXPECT_EQ(describe(t.pending()),
              (std::vector<std::string>{"effects_panel_show:create:" + std::to_string(l[2][0])}));
    // An empty list clears the queue: one delete per uploaded link, the pending create withdrawn.
    await(t.q().setShowsForPanel(t.panel, {}, WriteSource::user));
    // The first link was seeded with a server id, so the server has to be told of its removal. The
    // third was still waiting as a create, so both of its records disappear.
    EXPECT_EQ(describe(t.pending()),
              (std::vector<std::string>{"effects_panel_show:delete:" + std::to_string(l[0][0])}));
    EXPECT_TRUE(t.links().empty());
}

// In the failing call the link to show A is valid, and it must vanish together with its record
// when show 404 fails.
TEST(ShowLinks, AddingIsAllOrNothing) {
    QueueFixture t;
    await(t.q().addShowsToPanel({}, WriteSource::user));
    awaitError(t.q().addShowsToPanel({t.link(t.a, 0), t.link(404, 1)}, WriteSource::user));
    EXPECT_TRUE(t.links().empty());
    EXPECT_TRUE(t.pending().empty());
    // The same show may be added twice, even at the same position. Adding does not match against
    // stored links as setting a list does, so there are two links and two creates.
    await(t.q().addShowsToPanel({t.link(t.a, 0), t.link(t.a, 0)}, WriteSource::user));
    EXPECT_EQ(t.links().size(), 2u);
    EXPECT_EQ(t.pending().size(), 2u);
    // An empty list removes nothing here, whereas an empty list given to setShowsForPanel clears
    // the queue.
    await(t.q().removeShowsFromPanel(t.panel, {}, WriteSource::user));
    EXPECT_EQ(t.links().size(), 2u);
}

// The links have server ids, so the same removals and the move of B from 1 to 0 made by a user
// would have left records.
TEST(ShowLinks, ServerWritesChangeTheSameWayAndQueueNothing) {
    QueueFixture t;
    t.seed({t.link(t.a, 0), t.link(t.b, 1)});
    await(t.q().setShowsForPanel(t.panel, {t.link(t.b, 0)}, WriteSource::server));
    await(t.q().removeShowsFromPanel(t.panel, {t.b}, WriteSource::server));
    EXPECT_TRUE(t.links().empty());
    EXPECT_TRUE(t.pending().empty());
}

} // namespace
