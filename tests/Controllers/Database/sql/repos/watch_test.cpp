// Watch streams re-emit after every committed change of the tables they read, cascades
// included.
#include "Controllers/Database/sql/repos/repo_test_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace kltest;

namespace {

// Collects the values of one stream.
template <class T> struct Follow {
    // Values are only ever appended, so each emission keeps its index and the tests can name it by
    // number.
    std::vector<T> values;
    // Declared after values, so it is destroyed first, while the vector its callback writes to
    // still exists.
    kl::sql::Subscription sub;
    explicit Follow(const kl::sql::WatchStream<T>& s) {
        // The callback captures this, so a Follow must stay where it was constructed; a copy's
        // subscription would still push into the first object.
        sub = s.listen([this](const T& v) { values.push_back(v); });
        // Blocking until the first value arrives pins the state before the test's next write as
        // value 1. Otherwise a write could get in ahead of the first read and shift the later
        // numbers.
        EXPECT_TRUE(waitFor([&] { return !values.empty(); }));
    }
    // Waits for the n-th value (1-based) and yields a copy of it.
    T at(std::size_t n) {
        // Passes as soon as n values exist, so it also returns earlier values at once and does not
        // notice surplus ones.
        EXPECT_TRUE(waitFor([&] { return values.size() >= n; })) << "no value " << n;
        // After a timeout the last value received stands in for the n-th: with n = 3 and two
        // values, index 1 is read. With no values at all the index wraps and vector::at throws.
        return values.at(std::min(n, values.size()) - 1);
    }
};

TEST(Watch, CascadesWakeTheStreamsOfTheRowsTheyRemove) {
    RepoDb db;
    const int patch = db.patch();
    db.fixture(patch);
    Follow fixtures(db.c().fixtureRepo->watchByPatchId(patch));
    Follow counts(db.c().patchRepo->watchFixtureCountsForAllPatches());
    EXPECT_EQ(fixtures.at(1).size(), 1u);
    EXPECT_EQ(counts.at(1), (std::map<std::int64_t, int>{{patch, 1}}));
    // Only the patch is deleted by name; the fixture stream can empty only through the cascade.
    await(db.c().patchRepo->deleteById(patch, WriteSource::user));
    EXPECT_TRUE(fixtures.at(2).empty());
    EXPECT_TRUE(counts.at(2).empty());
}

// A patch's queues are counted by their items and show links, its panels by their cues, one
// stream a list: an empty one counts 0, another patch's are not listed, and a removed entry or
// queue wakes the counts.
TEST(Watch, QueueAndPanelCountsFollowTheirEntriesWithinThePatch) {
    RepoDb db;
    const auto s = WriteSource::server;
    const int patch = db.patch(), other = db.patch("Other");
    auto& c = db.c();
    const auto queue = [&](std::int64_t p) {
        return await(c.effectsPanelRepo->upsert(
            kl::EffectsPanelSnapshot{.patchLocalId = p, .name = "Q", .type = "show-queue"}, s));
    };
    const auto full = queue(patch), empty = queue(patch);
    // Gives the second patch a queue of its own, whose id must stay out of every map expected
    // below.
    queue(other);
    std::vector<std::int64_t> items;
    for (const char* name : {"a", "b"})
        items.push_back(await(c.effectsPanelItemRepo->upsert(
            kl::EffectsPanelItemSnapshot{
                .effectsPanelLocalId = full, .effectLocalId = db.effect(name), .name = name},
            s)));
    await(c.effectsPanelRepo->addShowsToPanel(
        {{.effectsPanelLocalId = full, .showLocalId = db.show(patch), .orderIndex = 0}}, s));
    const auto panel = await(c.queuePlaybackPanelRepo->upsert(
        kl::QueuePlaybackPanelSnapshot{.name = "P", .patchLocalId = patch}, s));
    const auto bare = await(c.queuePlaybackPanelRepo->upsert(
        kl::QueuePlaybackPanelSnapshot{.name = "B", .patchLocalId = patch}, s));
    await(c.queuePlaybackPanelItemRepo->upsert(
        kl::QueuePlaybackPanelItemSnapshot{.panelLocalId = panel, .name = "Go", .type = "fader"},
        s));

    Follow queues(c.effectsPanelRepo->watchEntryCountsByPatchId(patch));
    Follow panels(c.queuePlaybackPanelRepo->watchItemCountsByPatchId(patch));
    using Counts = std::map<std::int64_t, int>;
    // Two items plus one show link make 3, while the empty queue keeps its key with 0.
    EXPECT_EQ(queues.at(1), (Counts{{full, 3}, {empty, 0}}));
    EXPECT_EQ(panels.at(1), (Counts{{panel, 1}, {bare, 0}}));
    await(c.effectsPanelItemRepo->deleteById(items[0], s));
    EXPECT_EQ(queues.at(2), (Counts{{full, 2}, {empty, 0}}));
    await(c.effectsPanelRepo->deleteById(full, s));
    // A deleted queue loses its key instead of dropping to 0.
    EXPECT_EQ(queues.at(3), (Counts{{empty, 0}}));
    await(c.queuePlaybackPanelRepo->deleteById(panel, s));
    // Still only the second value: the item and queue deletes above must not have woken this
    // stream, or value 2 would still list the deleted panel.
    EXPECT_EQ(panels.at(2), (Counts{{bare, 0}}));
}

// The library list holds the top-level fixtures that are not retired: a patched copy whose
// parent is deleted loses its parent and is listed from then on.
TEST(Watch, AChildWhoseParentIsDeletedJoinsTheParentList) {
    RepoDb db;
    const int patch = db.patch();
    auto& repo = *db.c().fixtureRepo;
    const int parent =
        await(repo.upsert(kl::FixtureSnapshot{.name = "Library"}, WriteSource::server));
    // Has no parent either, so only isDeprecated keeps it out of the list.
    await(repo.upsert(kl::FixtureSnapshot{.name = "Retired", .isDeprecated = true},
                      WriteSource::server));
    const int child = await(repo.upsert(
        kl::FixtureSnapshot{.name = "Patched", .parentFixtureId = parent, .patchId = patch},
        WriteSource::server));
    // Subscribed after the three inserts, so value 1 already reflects them all.
    Follow parents(repo.watchParentFixtures());
    const auto names = [](const std::vector<kl::FixtureSnapshot>& list) {
        std::set<QString> out;
        for (const auto& f : list)
            out.insert(f.name);
        return out;
    };
    EXPECT_EQ(names(parents.at(1)), (std::set<QString>{"Library"}));
    await(repo.deleteById(parent, WriteSource::server));
    // One delete changes the list twice over, removing Library and admitting Patched, and both
    // must show in the same value.
    EXPECT_EQ(names(parents.at(2)), (std::set<QString>{"Patched"}));
    EXPECT_FALSE(await(repo.getById(child))->parentFixtureId.has_value());
}

TEST(Watch, ByIdEmitsNoneForMissingAndDeletedRowsAndAgainOnOtherRows) {
    RepoDb db;
    const int patch = db.patch();
    // No show exists yet. The stream must still emit an empty value, since Follow's constructor
    // waits for one.
    Follow missing(db.c().showRepo->watchById(77));
    EXPECT_FALSE(missing.at(1));
    const int show = db.show(patch, "S");
    Follow one(db.c().showRepo->watchById(show));
    EXPECT_EQ(one.at(1)->name, "S");
    // Writes a different row of the same table: the stream wakes per table, not per row, and does
    // not suppress an equal value. That makes the later delete value 3.
    db.show(patch, "Other");
    const auto again = *one.at(2); // re-run, same value
    EXPECT_EQ(again, *one.at(1));
    await(db.c().showRepo->deleteById(show, WriteSource::server));
    EXPECT_FALSE(one.at(3));
}

TEST(Watch, GroupStreamShowsMembershipChanges) {
    RepoDb db;
    const int patch = db.patch();
    const int f1 = db.fixture(patch);
    const int f2 = db.fixture(patch);
    auto& g = *db.c().fixtureGroupRepo;
    const int group = await(g.upsert(kl::FixtureGroupSnapshot{.name = "G", .patchLocalId = patch},
                                     WriteSource::server));
    Follow s(g.watchByIdWithFixtures(group));
    EXPECT_EQ(s.at(1)->fixtureIds, std::vector<std::int64_t>{});
    await(g.setFixturesForGroup(group, {f1, f2}, WriteSource::user));
    // Both members must arrive in one value; an emission per added fixture would leave only f1
    // here.
    EXPECT_EQ(s.at(2)->fixtureIds, (std::vector<std::int64_t>{f1, f2}));
    // A fixture delete takes its membership with it.
    await(db.c().fixtureRepo->deleteById(f1, WriteSource::server));
    EXPECT_EQ(s.at(3)->fixtureIds, (std::vector<std::int64_t>{f2}));
}

TEST(Watch, WithRelationsStreamsFollowTheirChildren) {
    RepoDb db;
    const int patch = db.patch();
    Follow p(db.c().patchRepo->watchByIdWithRelations(patch));
    EXPECT_EQ(p.at(1)->fixtureIds, std::vector<std::int64_t>{});
    // A plain getById leaves fixtureIds unset, unlike the relations stream above, which yields a
    // list that is set but empty.
    EXPECT_FALSE(await(db.c().patchRepo->getById(patch))->fixtureIds);
    const int f = db.fixture(patch);
    EXPECT_EQ(p.at(2)->fixtureIds, (std::vector<std::int64_t>{f}));

    const int show = db.show(patch);
    Follow s(db.c().showRepo->watchByIdWithRelations(show));
    EXPECT_EQ(s.at(1)->timelineRowIds, std::vector<std::int64_t>{});
    const int row = await(db.c().timelineRowRepo->upsert(
        kl::TimelineRowSnapshot{.showLocalId = show}, WriteSource::server));
    EXPECT_EQ(s.at(2)->timelineRowIds, (std::vector<std::int64_t>{row}));
    Follow r(db.c().timelineRowRepo->watchByIdWithRelations(row));
    EXPECT_EQ(r.at(1)->timelineFrameIds, std::vector<std::int64_t>{});
    await(db.c().showRepo->deleteById(show, WriteSource::server));
    EXPECT_FALSE(s.at(3));
    // The row goes with its show, so its own stream ends on an empty value although the row was
    // never deleted directly.
    EXPECT_FALSE(r.at(2));
}

TEST(Watch, OrderedListsAndTheRecordingList) {
    RepoDb db;
    const int patch = db.patch();
    for (const char* n : {"b", "A", "a"})
        await(db.c().queuePlaybackPanelRepo->upsert(
            kl::QueuePlaybackPanelSnapshot{.name = n, .patchLocalId = patch}, WriteSource::server));
    Follow panels(db.c().queuePlaybackPanelRepo->watchByPatchId(patch));
    std::vector<QString> names;
    for (const auto& x : panels.at(1))
        names.push_back(x.name);
    // Inserted as b, A, a, so insertion order would fail here.
    EXPECT_EQ(names, (std::vector<QString>{"A", "a", "b"}));

    auto& files = *db.c().playbackFileRepo;
    const auto t = kl::DateTime::utc(2024, 5, 1);
    await(
        files.upsert(kl::PlaybackFileSnapshot{.name = "old", .updatedOn = t}, WriteSource::server));
    await(
        files.upsert(kl::PlaybackFileSnapshot{.name = "new", .updatedOn = t.addMilliseconds(5000)},
                     WriteSource::server));
    Follow list(files.watchAll());
    // The later updatedOn comes first, which leaves "old" at the back for the next step.
    EXPECT_EQ(list.at(1).front().name, "new");
    await(files.attachServerId(list.at(1).back().localId, 9));
    // "old" must still be last: attaching a server id may not move it ahead of "new", whose
    // serverId was never set.
    EXPECT_EQ(list.at(2).back().serverId, std::optional<std::int64_t>(9));
}

TEST(Watch, ChannelNamesFollowTheirReplacement) {
    RepoDb db;
    Follow names(db.c().channelNameRepo->watchAll());
    EXPECT_TRUE(names.at(1).empty());
    await(db.c().channelNameRepo->replaceAll({"Dimmer"}));
    // The replacement must be seen as a single change; a separate emission for clearing the old
    // names would make value 2 empty.
    EXPECT_EQ(names.at(2), (std::vector<QString>{"Dimmer"}));
}

} // namespace
