// The server ingest: match by server id, then by the legacy id map, one transaction, nothing
// queued.
#include "Controllers/Database/sql/repos/repo_test_support.h"

#include <gtest/gtest.h>

using namespace kltest;

namespace {

struct Download {
    int patchServer = 10;
    std::vector<kl::FixtureSnapshot> fixtures;
    std::vector<kl::ShowSnapshot> shows;
};

// The lambda sends one parent-to-child chain through the ingest and returns the local ids it ended
// up with. Parents go first because each child snapshot needs its parent's local id, which
// getLocalId looks up from the server id just written. Running it twice with the same server ids
// must give the same vector, which means rows were updated in place.
TEST(ServerIngest, ADownloadMergedTwiceKeepsLocalIdsAndChildren) {
    RepoDb db;
    auto& c = db.c();
    auto ingest = [&](const QString& patchName) {
        await(c.patchRepo->upsertManyFromServer(
            {kl::PatchSnapshot{.localId = 999, .serverId = 10, .name = patchName}}));
        const int patch = *await(c.patchRepo->getLocalId(10));
        await(c.fixtureRepo->upsertManyFromServer(
            {kl::FixtureSnapshot{.serverId = 20, .name = "A", .patchId = patch},
             kl::FixtureSnapshot{.serverId = 21, .name = "B", .patchId = patch}}));
        await(c.showRepo->upsertManyFromServer(
            {kl::ShowSnapshot{.serverId = 30, .name = patchName, .patchLocalId = patch}}));
        const int show = *await(c.showRepo->getLocalId(30));
        await(c.timelineRowRepo->upsertManyFromServer(
            {kl::TimelineRowSnapshot{.serverId = 40, .showLocalId = show, .name = "R"}}));
        const int row = *await(c.timelineRowRepo->getLocalId(40));
        // The effect has no server id to be matched by and is written again on each pass, so its
        // local id is left out of the returned vector. Frame 50 must keep its own local id
        // whichever effect it points at.
        const int effect = db.effect("e");
        await(c.timelineFrameRepo->upsertManyFromServer({kl::TimelineFrameSnapshot{
            .serverId = 50, .effectLocalId = effect, .timelineRowLocalId = row}}));
        return std::vector<std::int64_t>{patch, show, row,
                                         *await(c.timelineFrameRepo->getLocalId(50))};
    };
    const auto first = ingest("One");
    EXPECT_NE(first[0], 999); // the snapshot's own local id plays no part
    const auto second = ingest("Two");
    EXPECT_EQ(first, second);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_patches"), "1");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures"), "2");
    // The counts alone would also hold if the second pass were skipped. The new name shows that it
    // did write.
    EXPECT_EQ(db.scalar("SELECT name FROM drift_shows"), "Two");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_timeline_rows"), "1");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_timeline_frames"), "1");
    // Rows that came from the server must not be queued to go back to it.
    EXPECT_TRUE(db.pending().empty());
}

// Each incoming show takes a different path. 60 is on no row, but the map leads to migrated, which
// is linked and renamed. 61 is already on carrier, so that match wins and the map's pointer to
// other is ignored. 62 is mapped under the type patch, which does not count for shows, so a new
// row is inserted.
TEST(ServerIngest, LegacyRowsAreReusedServerIdsWin) {
    RepoDb db;
    auto& c = db.c();
    const int patch = db.patch();
    const int migrated = db.show(patch, "migrated");   // no server id yet
    const int carrier = db.show(patch, "carrier", 61); // already linked
    const int other = db.show(patch, "other");
    await(c.hiveIdMapRepo->putMany("show", {{60, migrated}, {61, other}}));
    await(c.hiveIdMapRepo->putMany("patch", {{62, other}})); // another type: not used
    await(c.showRepo->upsertManyFromServer(
        {kl::ShowSnapshot{.serverId = 60, .name = "m", .patchLocalId = patch},
         kl::ShowSnapshot{.serverId = 61, .name = "c", .patchLocalId = patch},
         kl::ShowSnapshot{.serverId = 62, .name = "n", .patchLocalId = patch}}));
    // The new row is expected at other + 1 because other was the last show inserted before the
    // ingest, so it holds the highest local id.
    EXPECT_EQ(db.rows("SELECT local_id, server_id, name FROM drift_shows ORDER BY local_id"),
              (std::vector<std::vector<QString>>{{QString::number(migrated), "60", "m"},
                                                 {QString::number(carrier), "61", "c"},
                                                 {QString::number(other), "NULL", "other"},
                                                 {QString::number(other + 1), "62", "n"}}));
}

// Neither entry finds server id 5 in the table when the call starts, so the second one has to be
// matched to the row the first one creates. The later entry wins, and the name ends as second.
TEST(ServerIngest, RepeatedNewServerIdsUpdateOneRowAndEmptyFieldsAreNull) {
    RepoDb db;
    await(db.c().playbackFileRepo->upsertManyFromServer(
        {kl::PlaybackFileSnapshot{.serverId = 5, .name = "first", .filename = "a"},
         kl::PlaybackFileSnapshot{.serverId = 5, .name = "second", .filename = "a"}}));
    EXPECT_EQ(
        db.rows(
            "SELECT server_id, name, notes, created_by_id, created_on FROM drift_playback_files"),
        (std::vector<std::vector<QString>>{{"5", "second", "NULL", "NULL", "NULL"}}));
    // The snapshots gave no update time, yet the column is filled, unlike created_on, which stays
    // NULL.
    EXPECT_NE(db.scalar("SELECT updated_on FROM drift_playback_files"), "NULL");
    // A repeat that is not next to its first occurrence, in a list out of order.
    await(db.c().playbackFileRepo->upsertManyFromServer(
        {kl::PlaybackFileSnapshot{.serverId = 9, .name = "x", .filename = "b"},
         kl::PlaybackFileSnapshot{.serverId = 7, .name = "y", .filename = "b"},
         kl::PlaybackFileSnapshot{.serverId = 9, .name = "z", .filename = "b"}}));
    // Server id 9 comes first and third with 7 in between, so comparing an entry with its
    // predecessor would not be enough. Row 5 from the earlier call is still there: a download that
    // leaves a row out does not delete it.
    EXPECT_EQ(db.rows("SELECT server_id, name FROM drift_playback_files ORDER BY server_id"),
              (std::vector<std::vector<QString>>{{"5", "second"}, {"7", "y"}, {"9", "z"}}));
}

// Both lists start with a good entry and fail on the second one. The count is read once after both
// calls, so it would show a good row left behind by either.
TEST(ServerIngest, AMissingServerIdOrAFailingRowWritesNothing) {
    RepoDb db;
    const int patch = db.patch();
    const auto e = awaitError(db.c().fixtureRepo->upsertManyFromServer(
        {kl::FixtureSnapshot{.serverId = 1, .name = "ok", .patchId = patch},
         kl::FixtureSnapshot{.name = "no id", .patchId = patch}}));
    EXPECT_TRUE(e.message().contains("no server id"));
    // Here both server ids are present, but patch 404 does not exist, so the failure comes from
    // the row's parent and not from the check of the ids.
    awaitError(db.c().fixtureRepo->upsertManyFromServer(
        {kl::FixtureSnapshot{.serverId = 1, .name = "ok", .patchId = patch},
         kl::FixtureSnapshot{.serverId = 2, .name = "bad", .patchId = 404}}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_fixtures"), "0");
    await(db.c().fixtureRepo->upsertManyFromServer({})); // nothing at all
}

// The member list is optional in the snapshot, and its absence means something other than an empty
// list. Server id 70 is sent three times: with two members, without a list, and with an empty
// list, leaving 2, 2 and 0 members.
TEST(ServerIngest, GroupMembersAreReplacedOnlyWhenALockListComes) {
    RepoDb db;
    auto& g = *db.c().fixtureGroupRepo;
    const int patch = db.patch();
    const int f1 = db.fixture(patch, "1");
    const int f2 = db.fixture(patch, "2");
    await(g.upsertManyFromServer(
        {kl::FixtureGroupSnapshot{.serverId = 70,
                                  .name = "G",
                                  .patchLocalId = patch,
                                  .fixtureIds = std::vector<std::int64_t>{f1, f2}}}));
    const int group = *await(g.getLocalId(70));
    EXPECT_EQ(await(g.getFixtureIdsForGroup(group)).size(), 2u);
    // With fixtureIds left out, the group is renamed but its links stay as they are.
    await(g.upsertManyFromServer(
        {kl::FixtureGroupSnapshot{.serverId = 70, .name = "G2", .patchLocalId = patch}}));
    EXPECT_EQ(await(g.getFixtureIdsForGroup(group)).size(), 2u);
    // The list is present and empty, so it does replace the members, with none.
    await(g.upsertManyFromServer(
        {kl::FixtureGroupSnapshot{.serverId = 70,
                                  .name = "G3",
                                  .patchLocalId = patch,
                                  .fixtureIds = std::vector<std::int64_t>{}}}));
    EXPECT_TRUE(await(g.getFixtureIdsForGroup(group)).empty());
    EXPECT_TRUE(db.pending().empty());
}

// The map points server id 8 at the preset already stored, which for a show would be enough to
// reuse the row. For this type the ingest inserts a second row instead, so the count is 2.
TEST(ServerIngest, PanelItemPresetsIgnoreTheLegacyMap) {
    RepoDb db;
    const int local = await(db.c().panelItemPresetRepo->upsert(
        kl::PanelItemPresetSnapshot{.name = "p", .itemType = "Button"}, WriteSource::server));
    await(db.c().hiveIdMapRepo->putMany("panel_item_preset", {{8, local}}));
    await(db.c().panelItemPresetRepo->upsertManyFromServer(
        {kl::PanelItemPresetSnapshot{.serverId = 8, .name = "down", .itemType = "Fader"}}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM drift_panel_item_presets"), "2");
}

// Entries are keyed by type and server id together. Putting 2 again under patch changes 20 to 21
// and leaves 1 alone, and server id 1 under show is a separate entry from server id 1 under patch.
TEST(LegacyIdMap, LookupsByTypeReplaceAndClear) {
    RepoDb db;
    auto& h = *db.c().hiveIdMapRepo;
    await(h.putMany("patch", {{1, 10}, {2, 20}}));
    await(h.putMany("patch", {{2, 21}}));
    await(h.putMany("show", {{1, 99}}));
    await(h.putMany("show", {}));
    // Server id 3 has no entry and is missing from the result, so callers must look for a key
    // before using it.
    EXPECT_EQ(await(kl::hiveIdMapManyLocalIds(db.c().db(), "patch", {1, 2, 3})),
              (kl::IdMap{{1, 10}, {2, 21}}));
    EXPECT_TRUE(await(kl::hiveIdMapManyLocalIds(db.c().db(), "patch", {})).empty());
    // Clearing takes no type. The lookup that follows asks for a show, while the earlier ones
    // asked for patches.
    await(h.clearAll());
    EXPECT_TRUE(await(kl::hiveIdMapManyLocalIds(db.c().db(), "show", {1})).empty());
}

// A key that was never set gives an empty optional, and a second set overwrites the first value.
TEST(MetadataAndChannelNames, StoreAndReplace) {
    RepoDb db;
    auto& m = *db.c().metadataRepo;
    EXPECT_FALSE(await(m.get("k")));
    await(m.set("k", "1"));
    await(m.set("k", "2"));
    EXPECT_EQ(await(m.get("k")), std::optional<QString>("2"));
    auto& n = *db.c().channelNameRepo;
    // A repeated name is kept once, at its first position: Red, Green, Red, Blue becomes Red,
    // Green, Blue.
    await(n.replaceAll({"Red", "Green", "Red", "Blue"}));
    EXPECT_EQ(await(n.getAll()), (std::vector<QString>{"Red", "Green", "Blue"}));
    // An empty list is a real replacement and leaves no names.
    await(n.replaceAll({}));
    EXPECT_TRUE(await(n.getAll()).empty());
}

} // namespace
