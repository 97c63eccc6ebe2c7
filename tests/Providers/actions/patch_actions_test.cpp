/*
 * Checks the patch, fixture, group and brand actions against a real database, then the code that
 * turns stored fixtures into hydrated objects, form state and library rows. Tests place starting
 * rows through the repositories as server writes, run an action as the current user, and read the
 * tables and the outbox back. The action objects share one store and one user source, so changing
 * the user affects the next call of any of them. Injected delete failures show whether a
 * multi-step action rolls back as a whole.
 */
#include "Providers/actions/patch_actions.h"

#include "Controllers/Helpers/show_editing_support.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

// Two channels numbered from 1, so a fixture starting at 20 has them at 20 and 21.
const char* kTwoChannels =
    R"([{"name":"Dimmer","channelNumber":1},{"name":"Red","channelNumber":2}])";

// Member order matters: the user and its source are initialised before the action objects built
// from them.
struct PatchDb : ShowDb {
    QString user = "u1";
    // Reads the member at call time, so a test switches users by assigning to it. The captured
    // pointer ties the source to this object, which must not be copied or moved.
    UserIdSource who = [this] { return user; };
    PatchActionsNotifier patches{store, who};
    FixtureActionsNotifier fixtures{store, who};
    FixtureGroupActionsNotifier groups{store, who};
    BrandActionsNotifier brands{store, who};

    // An empty owner means the profile belongs to no library fixture. Together with the template
    // flag this decides whether deleting a patched fixture takes the profile along.
    std::int64_t profile(std::optional<std::int64_t> owner, bool isTemplate = false,
                         const char* channels = kTwoChannels) {
        return await(cache->fixtureProfileRepo->upsert(
            FixtureProfileSnapshot{.channelsJson = QString::fromUtf8(channels),
                                   .isTemplate = isTemplate,
                                   .fixtureLocalId = owner,
                                   .name = "P"},
            WriteSource::server));
    }
    // The creator defaults to "u1", the user the actions start with, so ownership checks pass
    // unless a test changes one of them.
    std::int64_t patchedFixture(std::int64_t patchId, std::optional<std::int64_t> profileId,
                                std::optional<QString> by = QString("u1")) {
        return await(cache->fixtureRepo->upsert(FixtureSnapshot{.name = "F",
                                                                .activeProfileId = profileId,
                                                                .createdById = by,
                                                                .startingDmxAddress = 1,
                                                                .patchId = patchId,
                                                                .universe = 1},
                                                WriteSource::server));
    }
    bool exists(const QString& table, std::int64_t id) {
        // A table name cannot be a bound parameter, so it is put into the text; the count comes
        // back as a string.
        return scalar(QString("SELECT count(*) FROM %1 WHERE local_id = %2").arg(table).arg(id)) ==
               "1";
    }
    std::vector<std::string> outboxOps() {
        std::vector<std::string> out;
        for (const auto& m : pending())
            out.push_back((m.entityType + ":" + m.operation).toStdString());
        // Sorted so that comparisons do not depend on the order in which the rows were queued.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The trigger aborts any delete from the table, which fails the action at that step. Its name
    // is fixed, so it has to be dropped before another one can be injected.
    void failDeletesOf(const QString& table) {
        RawDb(path).exec(QString("CREATE TRIGGER boom BEFORE DELETE ON %1 BEGIN SELECT "
                                 "RAISE(ABORT, 'injected'); END")
                             .arg(table));
    }
};

} // namespace

TEST(PatchActionsTest, CreateRenameAndOwnership) {
    PatchDb db;
    const auto made = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"}));
    ASSERT_GT(made.localId, 0);
    EXPECT_EQ(made.createdById, QString("u1"));
    EXPECT_EQ(db.outboxOps(), (std::vector<std::string>{"patch:create"}));

    EXPECT_TRUE(await(db.patches.renamePatch(made.localId, "Venue 2")));
    // A missing id returns false but leaves the status at done; a refusal also returns false but
    // sets failed and an error text. Callers need the status to tell them apart.
    EXPECT_FALSE(await(db.patches.renamePatch(99999, "Nope")));
    EXPECT_EQ(db.patches.status(), ActionHolder::Status::done);

    // Another user's patch: refused in the action itself, nothing written.
    db.user = "u2";
    EXPECT_FALSE(await(db.patches.renamePatch(made.localId, "Stolen")));
    EXPECT_EQ(db.patches.status(), ActionHolder::Status::failed);
    EXPECT_EQ(db.patches.error(), kRefusedText);
    const auto del = await(db.patches.deletePatch(made.localId));
    EXPECT_FALSE(del.ok());
    EXPECT_TRUE(db.exists("drift_patches", made.localId));
    EXPECT_EQ(
        db.scalar(QString("SELECT name FROM drift_patches WHERE local_id=%1").arg(made.localId)),
        "Venue 2");
}

TEST(PatchActionsTest, DeletingAPatchIsOneTransaction) {
    PatchDb db;
    const auto patch = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"})).localId;
    // Three kinds of profile: the fixtures' own one goes with the patch, while the template and
    // the one owned by a library fixture must survive.
    const auto own = db.profile(std::nullopt);
    const auto tmpl = db.profile(std::nullopt, true);
    const auto library = db.profile(db.fixtureId);
    db.patchedFixture(patch, own);
    db.patchedFixture(patch, own); // two fixtures on one own profile: deleted once
    db.patchedFixture(patch, tmpl);
    db.patchedFixture(patch, library);
    const int show = db.show(patch);
    const int row = await(db.cache->timelineRowRepo->upsert(
        TimelineRowSnapshot{.showLocalId = show, .fixtureLocalId = db.fixtureId, .name = "R"},
        WriteSource::server));
    // Both frames point at this one effect, so the delete meets it twice and still has to remove
    // it cleanly.
    const int shared = db.addEffect("E", 10);
    db.addFrame(row, 0, "a", 1000, shared);
    db.addFrame(row, 1, "b", 1000, shared);

    // A failure in the last step leaves the profile and the effect of the earlier ones.
    db.failDeletesOf("drift_patches");
    // The patch row goes last, so by the time the trigger fires the profile and the effect have
    // already been deleted inside the transaction; finding them again proves the rollback.
    EXPECT_FALSE(await(db.patches.deletePatch(patch)).ok());
    EXPECT_TRUE(db.exists("drift_fixture_profiles", own));
    EXPECT_TRUE(db.exists("drift_effects", shared));
    EXPECT_TRUE(db.exists("drift_patches", patch));

    RawDb(db.path).exec("DROP TRIGGER boom");
    const auto before = db.outboxOps();
    // The same call now succeeds on the same data, so the failed attempt left nothing half done.
    EXPECT_TRUE(await(db.patches.deletePatch(patch)).ok());
    EXPECT_FALSE(db.exists("drift_patches", patch));
    EXPECT_FALSE(db.exists("drift_fixture_profiles", own));
    EXPECT_TRUE(db.exists("drift_fixture_profiles", tmpl));
    EXPECT_TRUE(db.exists("drift_fixture_profiles", library));
    EXPECT_FALSE(db.exists("drift_effects", shared));
    // The patch had never been uploaded, so its create is superseded; the effect queues nothing.
    const auto after = db.outboxOps();
    EXPECT_EQ(std::count(after.begin(), after.end(), "effect:delete"), 0);
    // The delete may add at most two outbox rows: if there were 5 before, 7 would pass and 8 would
    // fail.
    EXPECT_LT(after.size(), before.size() + 3);
}

TEST(FixtureActionsTest, CopiesAreNumberedAddressedAndOneWrite) {
    PatchDb db;
    const auto patch = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"})).localId;
    const FixtureSnapshot par{.name = "Par",
                              .parentFixtureId = db.fixtureId,
                              .startingDmxAddress = 10,
                              .patchId = patch,
                              .universe = 1,
                              .uniqueDmxId = "5"};
    // Template, verified and created by "System": the copies must shed these traits along with the
    // link to the library fixture.
    const FixtureProfileSnapshot profile{.channelsJson = kTwoChannels,
                                         .isTemplate = true,
                                         .fixtureLocalId = db.fixtureId,
                                         .createdById = "System",
                                         .name = "Two",
                                         .verified = true};
    int runs = 0;
    auto sub = db.cache->fixtureRepo->watchByPatchId(patch).listen(
        [&](const std::vector<FixtureSnapshot>&) { ++runs; }, [](const sql::SqlError&) {});
    // Waits for the first delivery before writing, so that it cannot merge with the one caused by
    // the batch.
    ASSERT_TRUE(waitFor([&] { return runs == 1; }));

    // The step between copies is the footprint passed in, 7, not the profile's two channels: 10,
    // 17, 24. The DMX id counts up from "5" in the same way.
    const auto r = await(db.fixtures.patchFixtureCopies(par, 3, QString("Acme"), 7, profile));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.copies.size(), 3u);
    const struct {
        const char* name;
        const char* uid;
        int start;
    } want[] = {{"Par 1", "5", 10}, {"Par 2", "6", 17}, {"Par 3", "7", 24}};
    // A set, so its size of three proves that no two copies share a profile row.
    std::set<std::int64_t> profiles;
    for (int i = 0; i < 3; ++i) {
        const auto stored = await(db.cache->fixtureRepo->getById(r.copies[i].localId));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, want[i].name);
        EXPECT_EQ(stored->uniqueDmxId, QString(want[i].uid));
        EXPECT_EQ(stored->startingDmxAddress, want[i].start);
        EXPECT_EQ(stored->createdById, QString("u1"));
        const auto own = await(db.cache->fixtureProfileRepo->getById(*stored->activeProfileId));
        ASSERT_TRUE(own);
        EXPECT_FALSE(own->isTemplate);
        EXPECT_FALSE(own->verified);
        EXPECT_FALSE(own->fixtureLocalId);
        EXPECT_EQ(own->createdById, QString("u1"));
        profiles.insert(own->localId);
    }
    EXPECT_EQ(profiles.size(), 3u);
    // The whole batch is one commit: the patch's fixture watch runs once more, not three times.
    waitFor([&] { return runs > 2; }, 200);
    // One run from subscribing and one from the commit make two. The wait above is expected to
    // time out; it just gives extra runs a chance to appear.
    EXPECT_EQ(runs, 2);
    // Three copies with the same brand name still create a single brand row.
    const auto brand = db.scalar("SELECT count(*) FROM drift_brands WHERE name = 'Acme'");
    EXPECT_EQ(brand, "1");
}

// No upper bound on addresses: copies that run past 512 are stored where they fall, and a
// single fixture (new, or synced from elsewhere already past the end) is stored as given.
TEST(FixtureActionsTest, AddressesPastTheUniverseAreStoredAsComputed) {
    PatchDb db;
    const auto patch = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"})).localId;
    // A start is the first address plus index times footprint: 500 with footprint 8 gives 500,
    // 508, 516. In the last case copy 22 starts at 1 + 21 * 24 = 505 and reaches 528, past the end
    // of the universe.
    const struct {
        int start, footprint, count;
        std::vector<int> starts;
    } cases[] = {
        {500, 8, 3, {500, 508, 516}},
        {510, 8, 2, {510, 518}},
        {512, 16, 1, {512}},
        {505, 0, 3, {505, 505, 505}}, // footprint 0 stacks the copies on the start
        {1, 24, 22, {1,   25,  49,  73,  97,  121, 145, 169, 193, 217, 241,
                     265, 289, 313, 337, 361, 385, 409, 433, 457, 481, 505}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " x" << c.count << " of " << c.footprint);
        const FixtureSnapshot spot{
            .name = "Spot", .startingDmxAddress = c.start, .patchId = patch, .universe = 1};
        // The empty arguments mean no brand name and no profile, so the addresses depend on the
        // footprint alone.
        const auto r = await(db.fixtures.patchFixtureCopies(spot, c.count, {}, c.footprint, {}));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(db.fixtures.status(), ActionHolder::Status::done);
        std::vector<int> stored;
        for (const auto& copy : r.copies)
            stored.push_back(
                *await(db.cache->fixtureRepo->getById(copy.localId))->startingDmxAddress);
        EXPECT_EQ(stored, c.starts);
    }

    // One save: a start of 512 with a two-channel profile, and an edit of a fixture that a
    // sync brought in at 516.
    const auto prof = db.profile(std::nullopt);
    // The second channel of this profile falls on 513, and the save must still go through.
    const FixtureSnapshot late{.name = "Late",
                               .activeProfileId = prof,
                               .startingDmxAddress = 512,
                               .patchId = patch,
                               .universe = 1};
    const auto saved = await(db.fixtures.upsertFixture(late, {}));
    ASSERT_GT(saved.localId, 0) << db.fixtures.error().toStdString();
    EXPECT_EQ(await(db.cache->fixtureRepo->getById(saved.localId))->startingDmxAddress, 512);
    auto synced = *await(db.cache->fixtureRepo->getById(db.patchedFixture(patch, prof)));
    synced.startingDmxAddress = 516;
    // Written as a server change to get past the actions, leaving a stored row that is already
    // beyond 512. The edit that follows changes the universe alone and must not be refused for the
    // old address.
    await(db.cache->fixtureRepo->upsert(synced, WriteSource::server));
    synced.universe = 4;
    await(db.fixtures.saveEditedFixture(synced, {}, std::nullopt));
    EXPECT_EQ(db.fixtures.status(), ActionHolder::Status::done)
        << db.fixtures.error().toStdString();
    const auto row = *await(db.cache->fixtureRepo->getById(synced.localId));
    EXPECT_EQ(row.startingDmxAddress, 516);
    EXPECT_EQ(row.universe, 4);
}

TEST(FixtureActionsTest, EditModeWritesOnlyTheFixturesOwnProfileRow) {
    PatchDb db;
    const auto patch = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"})).localId;
    const auto tmpl = db.profile(std::nullopt, true);
    // The active profile is a shared template, so an edit has to give the fixture its own row
    // instead of writing to this one.
    const auto f = db.patchedFixture(patch, tmpl);
    const FixtureProfileSnapshot chosen{.localId = tmpl, // the page's copy carries the old id
                                        .channelsJson = R"([{"name":"Pan","channelNumber":1}])",
                                        .isTemplate = true,
                                        .createdById = "someone",
                                        .name = "Chosen",
                                        .shared = true,
                                        .verified = true};
    auto snap = *await(db.cache->fixtureRepo->getById(f));
    const auto saved = await(db.fixtures.saveEditedFixture(snap, {}, chosen));
    ASSERT_GT(saved.localId, 0);
    // A new id here, together with the unchanged template below, shows that the id carried by the
    // page's copy was not used as the write target.
    ASSERT_NE(saved.activeProfileId, tmpl);
    const auto t = *await(db.cache->fixtureProfileRepo->getById(tmpl));
    EXPECT_EQ(t.name, QString("P"));
    EXPECT_EQ(t.channelsJson, QString(kTwoChannels));
    const auto own = *await(db.cache->fixtureProfileRepo->getById(*saved.activeProfileId));
    EXPECT_EQ(own.name, QString("Chosen"));
    // The own row takes the chosen name but none of the flags, and its creator becomes the current
    // user, not "someone".
    EXPECT_FALSE(own.isTemplate);
    EXPECT_FALSE(own.verified);
    EXPECT_FALSE(own.shared);
    EXPECT_EQ(own.createdById, QString("u1"));

    // The next edit reuses that own row.
    const auto again = await(db.fixtures.saveEditedFixture(saved, {}, chosen));
    // The chosen profile still carries the template's id, so the row to reuse must be found
    // through the fixture's active profile. Otherwise every edit would leave another profile
    // behind.
    EXPECT_EQ(again.activeProfileId, saved.activeProfileId);
}

TEST(FixtureActionsTest, DeleteIsOneTransactionAndOwnershipIsChecked) {
    PatchDb db;
    const auto patch = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"})).localId;
    const auto own = db.profile(std::nullopt);
    const auto f = db.patchedFixture(patch, own);

    db.failDeletesOf("drift_fixtures");
    EXPECT_FALSE(await(db.fixtures.deleteFixture(f)).ok());
    // The profile survives when deleting the fixture row fails, so the two cannot be parted by an
    // error.
    EXPECT_TRUE(db.exists("drift_fixture_profiles", own));
    RawDb(db.path).exec("DROP TRIGGER boom");

    db.user = "u2";
    // The fixture was created by "u1", so the same id is refused for "u2" and accepted once the
    // user is switched back.
    EXPECT_EQ(await(db.fixtures.deleteFixture(f)).error, kRefusedText);
    db.user = "u1";
    EXPECT_TRUE(await(db.fixtures.deleteFixture(f)).ok());
    EXPECT_FALSE(db.exists("drift_fixtures", f));
    EXPECT_FALSE(db.exists("drift_fixture_profiles", own));

    // The library's own fixtures are nobody's to retire; a missing id writes nothing.
    const auto sys = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Lib", .createdById = "System"}, WriteSource::server));
    EXPECT_EQ(await(db.fixtures.deprecateFixture(sys)).error, kRefusedText);
    EXPECT_TRUE(await(db.fixtures.deprecateFixture(99999)).ok());
    const auto mine = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Mine", .createdById = "u1"}, WriteSource::server));
    EXPECT_TRUE(await(db.fixtures.deprecateFixture(mine)).ok());
    // Deprecating sets a flag and keeps the row, so it can still be read by id.
    EXPECT_TRUE(await(db.cache->fixtureRepo->getById(mine))->isDeprecated);
}

TEST(FixtureGroupActionsTest, MembersAreDeduplicatedAndStoredWithTheRow) {
    PatchDb db;
    const auto patch = await(db.patches.upsertPatch(PatchSnapshot{.name = "Venue"})).localId;
    const auto a = db.patchedFixture(patch, std::nullopt);
    const auto b = db.patchedFixture(patch, std::nullopt);
    // The repeated member is dropped and the first occurrence keeps its place: a, b, a is stored
    // as a, b.
    const auto g = await(db.groups.upsertFixtureGroup(
        FixtureGroupSnapshot{.name = "Front", .patchLocalId = patch}, {a, b, a}));
    ASSERT_GT(g.localId, 0);
    EXPECT_EQ(g.fixtureIds, (std::vector<std::int64_t>{a, b}));
    EXPECT_EQ(await(db.cache->fixtureGroupRepo->getFixtureIdsForGroup(g.localId)),
              (std::vector<std::int64_t>{a, b}));

    // Members that cannot be stored leave no group row behind.
    const int groups = db.storedCount("drift_fixture_groups");
    // One valid member and one id without a fixture: the whole save has to fail, since a group
    // with just the valid one would hide the loss.
    const auto bad = await(db.groups.upsertFixtureGroup(
        FixtureGroupSnapshot{.name = "Bad", .patchLocalId = patch}, {a, 987654}));
    EXPECT_EQ(bad.localId, 0);
    EXPECT_EQ(db.storedCount("drift_fixture_groups"), groups);

    // Clearing the members keeps the group.
    EXPECT_GT(await(db.groups.upsertFixtureGroup(g, {})).localId, 0);
    // Saving with the existing local id and an empty list replaces the member list instead of
    // leaving it as it was.
    EXPECT_TRUE(await(db.cache->fixtureGroupRepo->getFixtureIdsForGroup(g.localId)).empty());
    EXPECT_TRUE(await(db.groups.deleteFixtureGroup(g.localId)).ok());
    EXPECT_FALSE(db.exists("drift_fixture_groups", g.localId));
}

TEST(BrandActionsTest, GetOrCreateIgnoresCaseButNotBlanks) {
    PatchDb db;
    const auto first = await(db.brands.getOrCreateBrandByName("Acme"));
    ASSERT_GT(first.localId, 0);
    // A lookup that differs in case finds the first row, and the spelling stored first stays:
    // "ACME" does not rename "Acme". The leading blank further down makes a different brand.
    EXPECT_EQ(await(db.brands.getOrCreateBrandByName("ACME")).localId, first.localId);
    EXPECT_EQ(
        db.scalar("SELECT name FROM drift_brands WHERE local_id=" + QString::number(first.localId)),
        "Acme");
    EXPECT_NE(await(db.brands.getOrCreateBrandByName(" Acme")).localId, first.localId);
    // Creating brands queues nothing for upload, even though two rows were added.
    EXPECT_TRUE(db.pending().empty());
}

#include "Controllers/Patch/fixture_hydration.h"

TEST(FixtureHydrationTest, StopsAtACycleAndSurvivesABadMac) {
    PatchDb db;
    const auto patch = db.patch("Venue");
    // Downloaded data in which two library fixtures name each other as parent.
    const auto a =
        await(db.cache->fixtureRepo->upsert(FixtureSnapshot{.name = "A"}, WriteSource::server));
    const auto b = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "B", .parentFixtureId = a}, WriteSource::server));
    // The cycle needs two steps: B can name A as parent only once A has an id, so A is written
    // again, under that id, to point back at B.
    await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.localId = a, .name = "A", .parentFixtureId = b}, WriteSource::server));
    const auto prof = db.profile(std::nullopt);
    // Brand 4242 has no row and the address text is not a MAC, so hydration must fall back to the
    // unknown brand and the broadcast address instead of dropping the fixture.
    const auto f = await(db.cache->fixtureRepo->upsert(FixtureSnapshot{.name = "On stage",
                                                                       .activeProfileId = prof,
                                                                       .parentFixtureId = a,
                                                                       .brandId = 4242,
                                                                       .startingDmxAddress = 20,
                                                                       .patchId = patch,
                                                                       .universe = 1,
                                                                       .deviceMac = "not-a-mac"},
                                                       WriteSource::server));
    // The lambda takes its own copy of the store, because the read is run through a future rather
    // than directly in this statement.
    const ShowStore st = db.store;
    const auto fixtures =
        await(st.reading([st, patch](SqlSession&) { return hydrateFixturesOfPatchIn(st, patch); }));
    ASSERT_EQ(fixtures.size(), 1u);
    const auto& x = *fixtures[0];
    EXPECT_EQ(x.id, f);
    EXPECT_EQ(x.brandName, kUnknownBrand);
    EXPECT_EQ(x.deviceMac, Mac::broadcast);
    ASSERT_TRUE(x.activeProfile);
    // The address is start plus channel number minus one: 20 + 2 - 1 = 21.
    EXPECT_EQ(x.activeProfile->channels[1].DMXAddress, 21);
    ASSERT_TRUE(x.parentFixture);
    EXPECT_EQ(x.parentFixture->name, "A");
    // The chain goes from the fixture to A, then to B, and ends there although B's parent is A;
    // without the stop it would never finish.
    ASSERT_TRUE(x.parentFixture->parentFixture);
    EXPECT_EQ(x.parentFixture->parentFixture->name, "B");
    EXPECT_FALSE(x.parentFixture->parentFixture->parentFixture); // A again: stopped
}

#include "Providers/forms/fixture_form.h"

TEST(FixtureFormTest, TakesTheStoredFixtureOnceAndReaddressesItsProfile) {
    // Built with an id, the form has no value until it is seeded, so the earlier name change is
    // dropped and must not create one.
    FixtureFormNotifier loading(5);
    loading.updateName("x");
    EXPECT_FALSE(loading.value());
    std::vector<FixtureProfileChannel> ch(2);
    ch[0].channelNumber = 1;
    ch[1].channelNumber = 2;
    Fixture stored(5, "Spot", std::nullopt, "B", 1, 10, FixtureProfile(1, "P", ch, 0, ""), {},
                   nullptr);
    stored.devicePortIndex = 3;
    loading.seed(stored);
    // A second seed is ignored, so a later change in the store cannot overwrite what the user is
    // editing.
    loading.seed(Fixture(5, "Changed later", std::nullopt, "B", 1, 1, std::nullopt, {}, nullptr));
    EXPECT_EQ(loading.value()->name, "Spot");
    loading.updateStartingAddress(17);
    // Moving the start readdresses the profile's channels at once: 17 + 2 - 1 = 18.
    EXPECT_EQ(loading.value()->activeProfile->channels[1].DMXAddress, 18);
    loading.updateDeviceMac(Mac::broadcast);
    EXPECT_EQ(loading.value()->deviceMac, Mac::broadcast);
    EXPECT_EQ(loading.value()->devicePortIndex, 3); // the old port index stays

    // Without an id the form starts with a value: a new fixture with id 0 that is shared by
    // default.
    FixtureFormNotifier fresh;
    EXPECT_EQ(fresh.value()->id, 0);
    EXPECT_TRUE(fresh.value()->shared);
}

TEST(FixtureFormTest, InitializeFromALibraryFixtureWithFallbackProfiles) {
    PatchDb db;
    const auto brand =
        await(db.cache->brandRepo->upsert(BrandSnapshot{.name = "Acme"}, WriteSource::server));
    // No profile is stored for this library fixture, so the form has to use the fallback list. It
    // is not shared, which must override the form's default of true.
    const auto lib = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Beam", .brandId = brand, .shared = false}, WriteSource::server));
    std::vector<FixtureProfileChannel> ch(3);
    for (int i = 0; i < 3; ++i)
        ch[std::size_t(i)].channelNumber = i + 1;
    FixtureFormNotifier form;
    await(form.initializeFromParent(
        db.store, lib, db.patchId, QString("1"),
        std::vector<FixtureProfile>{FixtureProfile(9, "Fallback", ch, 0, "")}));
    const auto& v = *form.value();
    // The result is a new fixture: its id is 0 and the library fixture becomes the parent, while
    // name and brand are taken over from it.
    EXPECT_EQ(v.id, 0);
    EXPECT_EQ(v.name, "Beam");
    EXPECT_EQ(v.brandName, "Acme");
    EXPECT_EQ(v.uniqueDmxId, QString("1"));
    EXPECT_EQ(v.universe, 0);
    EXPECT_EQ(v.startingDmxAddress, 1);
    EXPECT_EQ(v.patchId, db.patchId);
    EXPECT_FALSE(v.shared);
    ASSERT_TRUE(v.activeProfile);
    EXPECT_EQ(v.activeProfile->name, "Fallback");
    // The form starts at address 1, so the third channel gets 1 + 3 - 1 = 3.
    EXPECT_EQ(v.activeProfile->channels[2].DMXAddress, 3);
    ASSERT_TRUE(v.parentFixture);
    EXPECT_EQ(v.parentFixture->id, lib);
}

#include "Controllers/Patch/fixture_list_filter.h"

TEST(FixtureListFilterTest, LibraryRowsFromTheStoreThroughTheFilterState) {
    PatchDb db;
    const auto brand =
        await(db.cache->brandRepo->upsert(BrandSnapshot{.name = "Zazezevu"}, WriteSource::server));
    await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Beam", .brandId = brand, .createdById = "System"},
        WriteSource::server));
    // Brand 999 has no row, so this entry appears under the placeholder brand name instead of
    // vanishing from the list.
    await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Alpha", .brandId = 999, .createdById = "System"},
        WriteSource::server));
    await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Old", .createdById = "System", .isDeprecated = true},
        WriteSource::server));
    await(db.cache->fixtureRepo->upsert(FixtureSnapshot{.name = "Other's", .createdById = "u2"},
                                        WriteSource::server));
    const ShowStore st = db.store;
    // ShowDb's own "Dim" is patched (it has a patch but no parent, like a copy whose library
    // parent was deleted): it is no library entry.
    auto library = await(st.reading([st](SqlSession&) { return parentFixturePreviewsIn(st); }));
    FixtureListFilter filter;
    filter.setUserId("u1");
    filter.setLibrary(library);
    std::vector<QString> names;
    for (const auto& r : filter.rows())
        names.push_back(r.name + "/" + r.brandName);
    // This order follows neither fixture names nor plain brand names, since Alpha would come
    // before Beam and "Unknown Brand" before "Zazezevu": the row without a known brand goes last.
    EXPECT_EQ(names, (std::vector<QString>{"Beam/Zazezevu", "Alpha/Unknown Brand"}));
    // The search ignores case: "AL" finds Alpha and leaves Beam out.
    filter.setSearchTerm("AL");
    ASSERT_EQ(filter.rows().size(), 1u);
    filter.setSearchTerm("");
    filter.setFilters(true, true, true);
    // Beam, Alpha and the other user's fixture make three, so the deprecated one stays out even
    // with the three flags set.
    EXPECT_EQ(filter.rows().size(), 3u); // with the other user's fixture, not "Dim"
    // Checked on the rows read from the store, not on the filter's output, so the patched fixture
    // is known to be excluded by the query itself.
    EXPECT_TRUE(std::none_of(library.begin(), library.end(),
                             [](const FixturePreviewData& r) { return r.name == "Dim"; }));
}
