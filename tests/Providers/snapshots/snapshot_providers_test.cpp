/*
 * Tests the stream holders that turn repository queries into observable state. A test reads a
 * provider from the container, waits until its holder has data or an error, then writes through a
 * repository and waits for the holder to follow. Holders are shared per provider and id, and live
 * until their last reader lets go and the container releases them. Results arrive through the
 * event loop, so a value is checked after a wait, not straight after a write.
 */
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/brand_snapshot_provider.h"
#include "Providers/snapshots/channel_name_snapshot_provider.h"
#include "Providers/snapshots/effect_preset_snapshot_provider.h"
#include "Providers/snapshots/effect_snapshot_provider.h"
#include "Providers/snapshots/effects_panel_item_snapshot_provider.h"
#include "Providers/snapshots/effects_panel_snapshot_provider.h"
#include "Providers/snapshots/fixture_group_snapshot_provider.h"
#include "Providers/snapshots/fixture_profile_snapshot_provider.h"
#include "Providers/snapshots/fixture_snapshot_provider.h"
#include "Providers/snapshots/panel_item_preset_snapshot_provider.h"
#include "Providers/snapshots/patch_snapshot_provider.h"
#include "Providers/snapshots/playback_file_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_item_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"
#include "Providers/snapshots/show_snapshot_provider.h"
#include "Providers/snapshots/timeline_frame_snapshot_provider.h"
#include "Providers/snapshots/timeline_row_snapshot_provider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kltest;

namespace {

// The container is a member and the database a base class, so the container is destroyed first,
// while the cache its holders use still exists.
struct Providers : RepoDb {
    kl::ProviderContainer container;
    Providers() {
        container.overrideValue(kl::sqlCacheProvider,
                                std::shared_ptr<kl::SqlCache>(&c(), [](kl::SqlCache*) {}));
    }
    // Accepts an error as well as data, so a failing query ends the wait at once instead of
    // running into the timeout; the caller checks which of the two it got.
    template <class P> auto ready(const P& p) {
        auto holder = container.read(p);
        EXPECT_TRUE(waitFor([&] { return holder->hasData() || holder->hasError(); }));
        return holder;
    }
};

TEST(SnapshotProviders, FamilyMembersAreSharedPerId) {
    Providers t;
    // Compares addresses: the family function must return the same provider object for the same
    // id, since that is what makes two readers share a holder.
    EXPECT_EQ(&kl::fixtureSnapshotStreamByIdProvider(3), &kl::fixtureSnapshotStreamByIdProvider(3));
    EXPECT_NE(&kl::fixtureSnapshotStreamByIdProvider(3), &kl::fixtureSnapshotStreamByIdProvider(4));
    auto a = t.container.read(kl::fixtureSnapshotStreamByIdProvider(3));
    auto b = t.container.read(kl::fixtureSnapshotStreamByIdProvider(3));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(kl::memberName(kl::queuePlaybackPanelSnapshotStreamByIdProvider, 12),
              "queuePlaybackPanelSnapshotStreamByIdProvider(12)");
}

TEST(SnapshotProviders, ByIdHoldersStayQuietListHoldersAreToldEveryWrite) {
    Providers t;
    const int patch = t.patch();
    const int f = t.fixture(patch, "one");
    auto one = t.ready(kl::fixtureSnapshotStreamByIdProvider(f));
    auto list = t.ready(kl::fixtureSnapshotsByPatchIdStreamProvider(patch));
    EXPECT_EQ((*one->value())->name, "one");
    QSignalSpy oneSpy(one.get(), &kl::SnapshotStreamNotifier::changed);
    QSignalSpy listSpy(list.get(), &kl::SnapshotStreamNotifier::changed);
    // valueCount() counts what the stream delivers, even when it equals the held value and changed
    // is not emitted.
    const int before = one->valueCount();
    t.fixture(patch, "two");
    // Waiting for the by-id count to grow proves that its query ran again. Without it, the zero
    // signals checked next could just mean the re-read was still to come.
    ASSERT_TRUE(waitFor([&] { return listSpy.count() == 1 && one->valueCount() > before; }));
    EXPECT_EQ(oneSpy.count(), 0);
    EXPECT_EQ(list->value()->size(), 2u);
    await(t.c().fixtureRepo->deleteById(f, WriteSource::user));
    ASSERT_TRUE(waitFor([&] { return oneSpy.count() == 1; }));
    // The outer value stays, and the optional inside it is now empty, because the row is gone.
    EXPECT_FALSE(*one->value());
}

TEST(SnapshotProviders, AWipeEmptiesOpenStreams) {
    Providers t;
    const int patch = t.patch();
    t.fixture(patch);
    auto all = t.ready(kl::fixtureSnapshotStreamProvider);
    EXPECT_EQ(all->value()->size(), 1u);
    await(t.c().wipeDatabase());
    ASSERT_TRUE(waitFor([&] { return all->value()->empty(); }));
}

TEST(SnapshotProviders, GroupMembersReachTheirHolder) {
    Providers t;
    const int patch = t.patch();
    const int f = t.fixture(patch);
    const int g = await(t.c().fixtureGroupRepo->upsert(
        kl::FixtureGroupSnapshot{.name = "G", .patchLocalId = patch}, WriteSource::server));
    auto holder = t.ready(kl::fixtureGroupSnapshotStreamByIdWithFixturesProvider(g));
    await(t.c().fixtureGroupRepo->setFixturesForGroup(g, {f}, WriteSource::user));
    // Only the membership was written, not the group row, so this passes only if the stream also
    // follows the member table.
    ASSERT_TRUE(
        waitFor([&] { return (*holder->value())->fixtureIds == std::vector<std::int64_t>{f}; }));
}

TEST(SnapshotProviders, DisposedWhenTheLastReaderGoesAndFreshAfterwards) {
    Providers t;
    const int patch = t.patch();
    const auto& member = kl::queuePlaybackPanelSnapshotStreamByIdProvider(1);
    auto holder = t.ready(member);
    EXPECT_FALSE(*holder->value());
    // A pointer kept here would count as a reader, and the release below would not drop the
    // holder.
    holder.reset();
    t.container.release(member);
    EXPECT_FALSE(t.container.contains(member));
    // The first row of a fresh table gets id 1, the id that member was made for.
    await(t.c().queuePlaybackPanelRepo->upsert(
        kl::QueuePlaybackPanelSnapshot{.name = "P", .patchLocalId = patch}, WriteSource::server));
    auto again = t.container.read(member);
    // A holder kept from before would still have its empty answer; loading shows that this one is
    // new.
    EXPECT_TRUE(again->loading());
    ASSERT_TRUE(waitFor([&] { return again->hasData(); }));
    EXPECT_EQ((*again->value())->name, "P");
}

TEST(SnapshotProviders, ADatabaseErrorBecomesTheErrorState) {
    Providers t;
    auto names = t.ready(kl::channelNamesStreamProvider);
    EXPECT_TRUE(names->value()->empty());
    names.reset();
    // Drops the working holder, so that the next read has to run the query against the missing
    // table.
    t.container.dispose(kl::channelNamesStreamProvider);
    // A table gone behind the connection's back makes the query fail.
    RawDb(t.path).exec("DROP TABLE drift_channel_names");
    auto fresh = t.ready(kl::channelNamesStreamProvider);
    EXPECT_TRUE(fresh->hasError());
    EXPECT_FALSE(fresh->errorText().isEmpty());
    EXPECT_FALSE(fresh->value());
}

} // namespace
