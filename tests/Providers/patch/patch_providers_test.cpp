// The patch read side over a real SQLite file: the holders follow the repositories' writes,
// coalesce a batch into a few re-reads, and let go of their streams when unwatched.
#include "Providers/patch/patch_providers.h"

#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/fixture_snapshot_provider.h"
#include "support/qt_wait.h"

#include <gtest/gtest.h>

using namespace kl;
using kltest::await;

namespace {

// The channel numbers run from 1 to 5 without a gap, so a fixture with this profile fills five DMX
// addresses: one starting at 1 takes 1 to 5, and the next free address is 6.
const char* kFiveChannels =
    R"([{"name":"Dimmer","channelNumber":1},{"name":"Red","channelNumber":2},)"
    R"({"name":"Green","channelNumber":3},{"name":"Blue","channelNumber":4},)"
    R"({"name":"Strobe","channelNumber":5}])";

// Sets up a database, a provider container and a signed-in user for each test. The members are
// destroyed in reverse order, so the container and the holders it keeps go before the database
// they read from.
class PatchProviders : public ::testing::Test {
protected:
    kltest::RepoDb db;
    ProviderContainer container;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();

    void SetUp() override {
        // The database object owns the cache, so the shared pointer gets a deleter that does
        // nothing; a normal one would destroy the cache a second time.
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        user->setUserId("u1");
        container.overrideValue(currentUserIdProvider, user);
    }
    // Generous: it returns as soon as the condition holds, and a loaded machine running the
    // sanitizer builds can take seconds over a re-read of a hundred fixtures.
    template <class F> bool until(F f) { return kltest::waitFor(f, 20000); }
    // The condition is never true, so this always waits out its whole timeout. It is used where a
    // test must show that nothing more happens, or has to give deferred work time to run.
    void settle() {
        kltest::waitFor([] { return false; }, 60);
    }

    // Stores through the actions provider, the path the application's writes take in these tests,
    // and returns the local row id that the per-patch providers are keyed by.
    std::int64_t newPatch(const QString& name) {
        return await(container.read(patchActionsProvider)->upsertPatch(PatchSnapshot{.name = name}))
            .localId;
    }
    FixtureProfileSnapshot profile() {
        return FixtureProfileSnapshot{.channelsJson = QString::fromUtf8(kFiveChannels),
                                      .name = "5ch"};
    }
    // Patches count copies of one fixture in universe 1, each five channels wide to match
    // profile(). From start 1 the copies land on 1, 6, 11 and so on; a hundred of them end at 500,
    // inside the 512 addresses of a universe.
    CopiesResult copies(std::int64_t patchId, int count, int start = 1) {
        return await(container.read(fixtureActionsProvider)
                         ->patchFixtureCopies(FixtureSnapshot{.name = "Par",
                                                              .startingDmxAddress = start,
                                                              .patchId = patchId,
                                                              .universe = 1,
                                                              .uniqueDmxId = "1"},
                                              count, QString("Acme"), 5, profile()));
    }
};

} // namespace

TEST_F(PatchProviders, PatchFollowsWritesAndABatchIsReadAFewTimes) {
    const auto id = newPatch("Stage");
    ASSERT_GT(id, 0);
    auto patch = container.read(patchProvider(id));
    // The read returns before the streams have delivered their first rows, so a new holder is
    // loading and its value may be used only after the wait below.
    EXPECT_TRUE(patch->loading());
    ASSERT_TRUE(until([&] { return patch->hasData(); }));
    // Two layers are checked: the holder has an answer, and that answer contains a patch. An id
    // without a row gives the first without the second.
    ASSERT_TRUE(patch->value()->has_value());
    EXPECT_EQ((*patch->value())->name, "Stage");
    EXPECT_TRUE((*patch->value())->fixtures.empty());
    EXPECT_FALSE((*patch->value())->selectedFixtureGroup); // no fixtures: no implicit group
    EXPECT_EQ(patch->runCount(), 1) << "one job once every stream had its first value";

    // A hundred copies in one transaction: the streams wake once or twice, not a hundred times.
    const int before = patch->runCount();
    ASSERT_EQ(copies(id, 100).copies.size(), 100u);
    ASSERT_TRUE(until([&] { return (*patch->value())->fixtures.size() == 100; }));
    // Gives late re-reads time to run before they are counted; without it the upper bound could
    // pass just because the remaining ones had not happened yet.
    settle();
    EXPECT_LE(patch->runCount() - before, 4);
    const auto& p = **patch->value();
    EXPECT_EQ(p.fixtures.front()->brandName, "Acme");
    ASSERT_TRUE(p.fixtures.front()->activeProfile);
    // No group has been stored, so with fixtures present the selection falls back to an implicit
    // group of all of them.
    ASSERT_TRUE(p.selectedFixtureGroup);
    EXPECT_EQ(p.selectedFixtureGroup->name, "All Fixtures");

    // A group stored with its members shows with the patch's own fixture objects.
    const auto f1 = p.fixtures[0], f2 = p.fixtures[1];
    // The first fixture is named twice on purpose: the ids {f1, f2, f1} must end up as two
    // members.
    await(container.read(fixtureGroupActionsProvider)
              ->upsertFixtureGroup(FixtureGroupSnapshot{.name = "Front", .patchLocalId = id},
                                   {f1->id, f2->id, f1->id}));
    ASSERT_TRUE(until([&] { return (*patch->value())->fixtureGroups.size() == 1; }));
    const auto& g = (*patch->value())->fixtureGroups.front();
    EXPECT_EQ(g.name, "Front");
    ASSERT_EQ(g.fixtures.size(), 2u); // members once each
    // Compares addresses, not contents: the group must point at the same fixture object as the
    // patch, not at an equal copy of it.
    EXPECT_EQ(g.fixtures[0].get(), (*patch->value())->fixtures[0].get());

    // Deleting a member fixture drops it from the patch and from the group.
    await(container.read(fixtureActionsProvider)->deleteFixture(f2->id));
    ASSERT_TRUE(until([&] { return (*patch->value())->fixtures.size() == 99; }));
    // Waited for separately, because the group's member list need not shrink in the same re-read
    // as the fixture list.
    ASSERT_TRUE(
        until([&] { return (*patch->value())->fixtureGroups.front().fixtures.size() == 1; }));

    EXPECT_TRUE(await(container.read(patchActionsProvider)->renamePatch(id, "Arena")));
    ASSERT_TRUE(until([&] { return (*patch->value())->name == "Arena"; }));
}

TEST_F(PatchProviders, PreviewsFixturesAndMissingRows) {
    const auto a = newPatch("Alpha");
    const auto b = newPatch("Beta");
    auto previews = container.read(patchPreviewsProvider);
    ASSERT_TRUE(until([&] { return previews->hasData() && previews->value()->size() == 2; }));
    EXPECT_EQ((*previews->value())[0].fixtureCount, 0);
    copies(b, 2);
    // Looks the row up by id, so the check does not depend on the order of the previews. Adding
    // fixtures to Beta must refresh its count although the patch row itself was not the thing
    // written.
    ASSERT_TRUE(until([&] {
        for (const auto& r : *previews->value())
            if (r.id == b) return r.fixtureCount == 2;
        return false;
    }));

    auto fixtures = container.read(fixturesByPatchIdProvider(b));
    ASSERT_TRUE(until([&] { return fixtures->hasData() && fixtures->value()->size() == 2; }));
    EXPECT_EQ((*fixtures->value())[1]->name, "Par 2");
    // The second copy starts right after the five channels of the first: 1 + 5 = 6.
    EXPECT_EQ((*fixtures->value())[1]->startingDmxAddress, 6);
    auto empty = container.read(fixturesByPatchIdProvider(a));
    ASSERT_TRUE(until([&] { return empty->hasData(); }));
    EXPECT_TRUE(empty->value()->empty()); // a patch without fixtures is no error

    auto one = container.read(fixtureProvider((*fixtures->value())[0]->id));
    ASSERT_TRUE(until([&] { return one->hasData(); }));
    // A channel's address comes from the fixture's start and its own number: start 1 and channel 1
    // give 1, and after the move to 40 below the same channel gives 40.
    EXPECT_EQ((**one->value())->activeProfile->channels[0].DMXAddress, 1);
    // Moving the fixture re-reads it with its channels at the new start.
    auto snap = *await(db.c().fixtureRepo->getById((**one->value())->id));
    // Starts from the stored snapshot and changes one field, so the other columns are written back
    // as they were.
    snap.startingDmxAddress = 40;
    await(container.read(fixtureActionsProvider)->upsertFixture(snap, QString()));
    ASSERT_TRUE(until([&] { return (**one->value())->startingDmxAddress == 40; }));
    EXPECT_EQ((**one->value())->activeProfile->channels[0].DMXAddress, 40);

    auto gone = container.read(patchProvider(99999));
    ASSERT_TRUE(until([&] { return gone->hasData(); }));
    // A missing row is an answer, not an error: the holder has data, and the optional inside it is
    // empty.
    EXPECT_FALSE(gone->value()->has_value());
    auto form = container.read(patchFormProvider(std::optional<std::int64_t>(99999)));
    EXPECT_FALSE(form->value()); // no working copy for a patch that is not stored
}

TEST_F(PatchProviders, WorkingCopySeedsOnceAndUnwatchedHoldersLetGo) {
    const auto id = newPatch("Stage");
    {
        // The inner block limits the life of these pointers. They must be gone before the release
        // calls after it, since a holder still in use here would keep its streams open.
        auto form = container.read(patchFormProvider(std::optional<std::int64_t>(id)));
        ASSERT_TRUE(until([&] { return form->value().has_value(); }));
        EXPECT_TRUE(form->value()->fixtures.empty());
        copies(id, 3);
        auto stored = container.read(patchProvider(id));
        // The stored patch has to show the three new fixtures first; only then does an empty form
        // prove that the working copy did not follow.
        ASSERT_TRUE(until([&] { return (*stored->value())->fixtures.size() == 3; }));
        EXPECT_TRUE(form->value()->fixtures.empty()) << "taken once, not followed";
        form->reseed();
        EXPECT_EQ(form->value()->fixtures.size(), 3u);
        // Taking it again is one change, the form never empty in between (a list would lose
        // its place), and none at all while the copy is that very answer, untouched.
        std::vector<bool> held;
        // Declared after held, so it is destroyed first and cuts the connection before the vector
        // that the lambda writes to goes away.
        QObject ctx;
        QObject::connect(form.get(), &PatchFormNotifier::changed, &ctx,
                         [&] { held.push_back(form->value().has_value()); });
        form->reseed();
        // The copy already equals the stored answer, so taking it again emits no change.
        EXPECT_TRUE(held.empty());
        copies(id, 1);
        ASSERT_TRUE(until([&] { return (*stored->value())->fixtures.size() == 4; }));
        form->reseed();
        // One entry means one signal, and true means the form held a value at that moment.
        // Clearing the form before filling it would have added a false.
        EXPECT_EQ(held, std::vector<bool>{true});
        EXPECT_EQ(form->value()->fixtures.size(), 4u);
        EXPECT_TRUE(container.contains(fixtureSnapshotsByPatchIdStreamProvider(id)));
    }
    // The form is released before the patch holder it was seeded from; settle() then leaves time
    // for the disposal to run before the container is asked.
    container.release(patchFormProvider(std::optional<std::int64_t>(id)));
    container.release(patchProvider(id));
    settle();
    EXPECT_FALSE(container.contains(patchProvider(id)));
    EXPECT_FALSE(container.contains(fixtureSnapshotsByPatchIdStreamProvider(id)))
        << "the streams go with their last reader";

    // A new group's working copy starts blank at once.
    auto blank = container.read(fixtureGroupFormProvider(std::nullopt));
    // Checked without waiting: with no id there is no row to load, so the copy must exist as soon
    // as the holder is read.
    ASSERT_TRUE(blank->value());
    EXPECT_EQ(blank->value()->id, 0);
}

TEST_F(PatchProviders, LibraryFilterFollowsTheLibraryAndTheUser) {
    // These rows go straight to the repository as server writes, which lets the test choose the
    // creator: one by System, one by the signed-in u1 and one by another user.
    await(db.c().fixtureRepo->upsert(
        FixtureSnapshot{.name = "Shared Spot", .createdById = "System"}, WriteSource::server));
    await(db.c().fixtureRepo->upsert(FixtureSnapshot{.name = "My Wash", .createdById = "u1"},
                                     WriteSource::server));
    await(db.c().fixtureRepo->upsert(FixtureSnapshot{.name = "Their Beam", .createdById = "u2"},
                                     WriteSource::server));
    auto filter = container.read(fixtureListFilterProvider);
    // Two of the three rows pass the settings a new filter starts with; switching all three
    // filters on lets the third through.
    ASSERT_TRUE(until([&] { return filter->rows().size() == 2; }));
    EXPECT_EQ(filter->rows()[0].name, "My Wash");
    filter->setFilters(true, true, true);
    EXPECT_EQ(filter->rows().size(), 3u);
    user->setUserId("u2"); // the other user's fixture is now the user's own
    // With just the second filter on, the rows created by the current user remain. For u2 that is
    // one row, where u1 would have got My Wash.
    filter->setFilters(false, true, false);
    ASSERT_EQ(filter->rows().size(), 1u);
    EXPECT_EQ(filter->rows()[0].name, "Their Beam");

    // A fixture stored meanwhile shows up without a reload.
    await(db.c().fixtureRepo->upsert(FixtureSnapshot{.name = "New Strobe", .createdById = "u2"},
                                     WriteSource::server));
    ASSERT_TRUE(until([&] { return filter->rows().size() == 2; }));

    // The test's own pointer goes first, so that nothing keeps the old notifier and its changed
    // settings alive when the container releases it.
    filter.reset();
    container.release(fixtureListFilterProvider);
    auto again = container.read(fixtureListFilterProvider);
    EXPECT_TRUE(again->settings().showVerified) << "each opening starts with fresh settings";
    EXPECT_FALSE(again->settings().showPublic);
}

TEST_F(PatchProviders, BrandsFollowTheBrandTable) {
    auto brands = container.read(brandsProvider);
    ASSERT_TRUE(until([&] { return brands->hasData(); }));
    EXPECT_TRUE(brands->value()->empty());
    const auto acme = await(container.read(brandActionsProvider)->getOrCreateBrandByName("Acme"));
    // The lookup ignores case: ACME finds the row created as Acme and returns its id, so the table
    // still holds one brand, under its first spelling.
    EXPECT_EQ(await(container.read(brandActionsProvider)->getOrCreateBrandByName("ACME")).localId,
              acme.localId);
    ASSERT_TRUE(until([&] { return brands->value()->size() == 1; }));
    EXPECT_EQ((*brands->value())[0], (Brand{"Acme", acme.localId}));
    auto one = container.read(brandByBrandIdProvider(acme.localId));
    auto none = container.read(brandByBrandIdProvider(4242));
    ASSERT_TRUE(until([&] { return one->hasData() && none->hasData(); }));
    EXPECT_EQ((*one->value())->name, "Acme");
    EXPECT_FALSE(none->value()->has_value()); // no brand: nothing, not an error
}
