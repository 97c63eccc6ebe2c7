// Profile writes over a real SQLite file: a new profile with its outbox row for the signed-in
// user, a failed write that hands back the snapshot with local id 0, and the ownership rule
// ("System", other users, verified rows) kept by the actions themselves.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"

#include <gtest/gtest.h>

using namespace kl;
using kltest::await;

namespace {

// Reads the actions from a provider container whose cache and current user are overridden first,
// so they work on the test database as "u1".
class ProfileActions : public ::testing::Test {
protected:
    kltest::RepoDb db;
    ProviderContainer container;
    std::shared_ptr<FixtureProfileActionsNotifier> actions;
    void SetUp() override {
        // The empty deleter makes this a borrowed pointer: the database member owns the cache. It
        // is declared before the container, so it is destroyed after it.
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        auto user = std::make_shared<CurrentUserIdNotifier>();
        user->setUserId("u1");
        container.overrideValue(currentUserIdProvider, user);
        actions = container.read(fixtureProfileActionsProvider);
    }
    // Stores the row straight through the repository, past the ownership check in the actions,
    // which is how rows of other users and verified ones can be set up.
    FixtureProfileSnapshot profile(std::optional<QString> creator, bool verified = false) {
        FixtureProfileSnapshot s;
        s.name = "Par";
        s.channelsJson = R"([{"name":"Dimmer","channelNumber":1}])";
        s.createdById = creator;
        s.verified = verified;
        s.localId = await(db.c().fixtureProfileRepo->upsert(s, WriteSource::server));
        return s;
    }
    std::optional<FixtureProfileSnapshot> stored(std::int64_t id) {
        return await(db.c().fixtureProfileRepo->getById(id));
    }
};

} // namespace

TEST_F(ProfileActions, ANewProfileIsStoredWithItsOutboxRowForTheSignedInUser) {
    FixtureProfileSnapshot s;
    s.name = "Mine";
    s.channelsJson = "[]";
    const auto r = await(actions->upsertProfile(s));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_NE(r.snapshot.localId, 0);
    EXPECT_EQ(actions->status(), FixtureProfileActionsNotifier::Status::done);
    const auto row = stored(r.snapshot.localId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->createdById, "u1");
    const auto pending = db.pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].operation, "create");
    EXPECT_EQ(pending[0].entityType, "fixture_profile");
    EXPECT_EQ(pending[0].userId, "u1");
}

TEST_F(ProfileActions, AFailedWriteHandsBackTheSnapshotUnstored) {
    FixtureProfileSnapshot s;
    s.name = "Orphan";
    s.fixtureLocalId = 9999; // no such fixture: the foreign key refuses the row
    const auto r = await(actions->upsertProfile(s));
    EXPECT_FALSE(r.ok());
    // The id stays 0, so a caller can tell that no row was made, and the empty outbox shows that
    // nothing was queued for the failed write.
    EXPECT_EQ(r.snapshot.localId, 0);
    EXPECT_TRUE(actions->failed());
    EXPECT_FALSE(actions->errorText().isEmpty());
    EXPECT_TRUE(db.pending().empty());
}

TEST_F(ProfileActions, OnlyTheCreatorChangesOrDeletesAnUnverifiedProfile) {
    // The creator has to match and the row has to be unverified: "u1" with verified set is refused
    // just like "u2" without it.
    struct Case {
        const char* what;
        std::optional<QString> creator;
        bool verified;
        bool allowed;
    } cases[] = {
        {"own", QString("u1"), false, true},
        {"the library's", QString("System"), false, false},
        {"another user's", QString("u2"), false, false},
        {"own but verified", QString("u1"), true, false},
        {"nobody's", std::nullopt, false, false},
    };
    // An empty current user never counts as the owner, checked on the rule function directly.
    EXPECT_FALSE(userMayModifyProfile(QString("u1"), false, ""));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = profile(c.creator, c.verified);
        // The copy keeps the local id, so the upsert addresses the stored row instead of adding
        // another.
        auto changed = s;
        changed.name = "Renamed";
        const auto w = await(actions->upsertProfile(changed));
        EXPECT_EQ(w.ok(), c.allowed);
        // A refused update still returns the existing id, unlike the failed insert above, which
        // returns 0.
        EXPECT_EQ(w.snapshot.localId, s.localId);
        EXPECT_EQ(stored(s.localId)->name, c.allowed ? "Renamed" : "Par");
        if (!c.allowed) {
            EXPECT_EQ(w.error, FixtureProfileActionsNotifier::refusedText);
        }

        // With a server id the row counts as uploaded, so an allowed delete has to be queued for
        // the server; the count after the loop relies on this.
        await(db.c().fixtureProfileRepo->attachServerId(s.localId, 500 + s.localId));
        const auto d = await(actions->deleteProfile(s.localId));
        EXPECT_EQ(d.ok(), c.allowed);
        EXPECT_EQ(stored(s.localId).has_value(), !c.allowed);
    }
    // The one allowed delete queued its "delete" row.
    int deletes = 0;
    for (const auto& m : db.pending())
        deletes += m.operation == "delete";
    EXPECT_EQ(deletes, 1);
}

TEST_F(ProfileActions, DeletingAMissingRowIsNoError) {
    const auto d = await(actions->deleteProfile(4242));
    EXPECT_TRUE(d.ok());
    // The zero count is what tells a missing row apart from a real delete, since both report
    // success.
    EXPECT_EQ(d.deleted, 0);
}
