// The remote change check and the launch sync against the local cloud, with a second device
// of the same account changing the server's rows; and the field comparison's rules.

#include "Controllers/Database/sync/sync_test_support.h"

#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Database/sync/remote_check_local_adapter.h"
#include "Controllers/Database/sync/sync_json_diff.h"
#include "Models/Data/cloud/payload_support.h"
#include "Providers/sync/initial_download_runner.h"
#include "Providers/sync/launch_sync_provider.h"

using namespace kl;

namespace kltest {
namespace {

// Needs neither the cloud nor the database: a table of value pairs for jsonValueEquals, then one
// pair of whole rows for diffServerJson.
TEST(SyncJsonDiff, EquivalentSpellingsOfTheSameData) {
    // Json("...") builds a JSON string that merely holds text, while j parses the text into a
    // structure. The first rows therefore set JSON kept as text against the same JSON already
    // parsed.
    const auto j = [](const char* t) { return Json::parse(t); };
    struct Case {
        Json a, b;
        bool equal;
    } cases[] = {
        {Json(R"({"a":1})"), j(R"({"a":1.0})"), true},
        {Json("  [1, 2] "), j("[1,2]"), true},
        {Json("[]"), Json(), true},
        {Json(), j("{}"), true},
        {Json(), Json(""), false},
        {Json(), Json(0), false},
        {Json(), Json(false), false},
        {j(R"({"a":1})"), j(R"({"a":1,"b":null})"), true},
        {j(R"({"a":1})"), j(R"({"a":1,"b":0})"), false},
        {Json("{not json"), Json("{not json"), true},
        {Json("{not json"), Json("{not json "), false},
        {j("[1,2,3]"), j("[3,2,1]"), true},
        {j("[1,2]"), j("[2.0,1.0]"), false},
        {j("[1,2]"), j("[1.0,2.0]"), true},
        {j(R"([true,"true"])"), j(R"(["true",true])"), true},
        {j(R"(["a",null])"), j(R"([null,"a"])"), false},
        {j(R"([{"a":1},{"b":2}])"), j(R"([{"b":2},{"a":1}])"), false},
        {Json(1), Json("1"), false},
        // A list whose elements change kind on the server differs, in any order.
        {j("[1]"), j(R"(["1"])"), false},
        {j("[true]"), j(R"(["true"])"), false},
        {j(R"([2,"1"])"), j(R"(["2",1])"), false},
        {j("[1.5,false]"), j(R"(["false","1.5"])"), false},
    };
    // Text that does not parse is compared as a plain string, so one trailing space makes it
    // differ. Null equals an empty list or object but not "", 0 or false. Lists of plain values
    // match in any order, yet reordering and respelling do not combine: [1,2] equals [1.0,2.0] but
    // not [2.0,1.0]. Lists holding objects or nulls must keep their order.
    for (const auto& c : cases)
        EXPECT_EQ(jsonValueEquals(c.a, c.b), c.equal) << c.a.dump() << " vs " << c.b.dump();

    // The two rows also differ in id, updated_on, created_by_id and __typename, and none of these
    // may show up as a change. An empty fixture_ids against a missing one is no difference either.
    const Json local = j(R"({"id":1,"name":"A","updated_on":"x","patch_id":3,"fixture_ids":[]})");
    const Json remote =
        j(R"({"id":2,"name":"B","updated_on":"y","created_by_id":"u","extra":7,"__typename":"t"})");
    const auto diffs = diffServerJson(local, remote);
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(diffs.size(), 3u);
    // The order is part of the check: fields of the local row come first, then those found only on
    // the remote row, which is why "extra" is last although it sorts before "name".
    EXPECT_EQ(diffs[0].field, "name");
    EXPECT_EQ(diffs[1].field, "patch_id");
    // A label drops the trailing "_id" and capitalises each word. A field called just "_id" has
    // nothing left, hence the empty label further down.
    EXPECT_EQ(diffs[1].label(), "Patch");
    EXPECT_EQ(diffs[2].field, "extra");
    EXPECT_EQ((FieldDiff{"starting_dmx_address", {}, {}}.label()), "Starting Dmx Address");
    EXPECT_EQ((FieldDiff{"_id", {}, {}}.label()), "");
    EXPECT_EQ(diffs[0].toString(), QString::fromUtf8("name: \"A\" → \"B\""));
}

// A download stand-in: the sync's callers only need to know that it ran and how it went.
struct FakeDownload final : InitialDownloadRunner {
    int calls = 0;
    bool throws = false;
    std::optional<InitialDownloadOutcome> outcome = InitialDownloadOutcome{};
    // Three endings can be chosen: a filled outcome by default, an empty one after
    // outcome.reset(), or a failed future when throws is set. The error travels inside the future
    // and is not thrown from the call. The counter goes up first, so a failed download still
    // counts as a call.
    QFuture<std::optional<InitialDownloadOutcome>> downloadAll() override {
        ++calls;
        if (throws)
            return kl::failedFuture<std::optional<InitialDownloadOutcome>>(
                std::make_exception_ptr(std::runtime_error("disk full")));
        return kl::readyFuture(outcome);
    }
};

// Every test starts with one patch and two fixtures that exist both locally and on the server,
// nothing left to upload, and a second sign-in to the same account. Tests then change either side
// and look at what the check or the sync makes of it.
class RemoteCheck : public SyncTest {
protected:
    // The order matters: the base class provides db and user, the patch must exist before fixtures
    // can point to it, and server ids can be read only once the upload has given the rows their
    // counterparts.
    void SetUp() override {
        SyncTest::SetUp();
        auto& c = db->c();
        const auto u = WriteSource::user;
        patch = await(c.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
        for (auto* f : {&f1, &f2})
            *f = await(c.fixtureRepo->upsert(
                FixtureSnapshot{.name = f == &f1 ? "Left" : "Right", .patchId = patch}, u,
                user.uid));
        uploader = makeUploader();
        ASSERT_EQ(upload(*uploader).failed, 0);
        // Without this mark the launch check stays quiet and no test would reach the prompt.
        await(c.markFullSyncComplete());
        other = CloudUser::signIn(cloud(), "tech@example.com");
        // The second device must be the same user, otherwise its edits would not be changes to
        // this user's rows.
        ASSERT_EQ(other.uid, user.uid);
        f1Server = *await(c.fixtureRepo->getServerId(f1));
        f2Server = *await(c.fixtureRepo->getServerId(f2));
    }

    // Each call builds a new service, yet a later check continues from an earlier one because the
    // watermark lives in metadataRepo. That is how service().check({}) on a temporary can seed the
    // state that a LaunchSync uses afterwards.
    RemoteChangeCheckService service() {
        auto client = user.client;
        // The client is captured by value, since the query runs after this function has returned.
        RemoteChangeCheckService::RunQuery run = [client](QString doc, Json vars) {
            return client->execute(GraphqlRequest{.document = doc, .variables = vars})
                .then([](const GraphqlResponse& r) {
                    // GraphQL errors arrive inside an ordinary response. Throwing here turns them
                    // into a failed future, so the service never takes an error reply for data.
                    if (r.hasError()) throw GraphqlRequestError(*r.errorMessage);
                    return r.data;
                });
        };
        return RemoteChangeCheckService(
            run, user.uid, db->c().metadataRepo,
            std::make_shared<SqlCacheRemoteCheckIndex>(db->c(), user.uid));
    }
    // The other device: a new patch, a renamed fixture, a deleted fixture.
    void changeOnOtherDevice(const QString& newName = "Renamed") {
        // These mutations go straight to the server by server id, so the local cache knows nothing
        // of them until a check runs. Together they give one new, one updated and one deleted row.
        other.run("mutation { insert_patches_one(object: {name: \"Remote\"}) { id } }");
        other.run("mutation($id: Int!, $n: String!) { update_fixtures_by_pk(pk_columns: {id: $id}, "
                  "_set: {name: $n}) { id } }",
                  Json{{"id", f1Server}, {"n", newName.toStdString()}});
        other.run("mutation($id: Int!) { delete_fixtures_by_pk(id: $id) { id } }",
                  Json{{"id", f2Server}});
    }
    // The services hold plain pointers to the cache, the uploader and the download, and own none
    // of them. The download must outlive the returned object, so tests declare it first.
    std::unique_ptr<LaunchSync> launchSync(FakeDownload& download) {
        LaunchSync::Services s;
        auto client = user.client;
        s.client = [client] { return std::shared_ptr<GraphqlClient>(client); };
        const QString uid = user.uid;
        s.userId = [uid] { return uid; };
        SqlCache* cache = &db->c();
        s.cache = [cache] { return cache; };
        s.online = [] { return true; };
        auto* up = uploader.get();
        s.uploader = [up] { return up; };
        s.downloader = [&download] { return &download; };
        return std::make_unique<LaunchSync>(std::move(s));
    }
    // Reads the whole row and changes only the name, so the other fields stay as they were.
    // Writing as the user is what leaves a pending upload behind.
    void localRename(const QString& name) {
        auto f = *await(db->c().fixtureRepo->getById(f1));
        f.name = name;
        await(db->c().fixtureRepo->upsert(f, WriteSource::user, user.uid));
    }
    // Asks the server's table directly, bypassing the cache. The row must exist, because the first
    // result is taken without a check.
    QString serverName(std::int64_t id) {
        return serverRows(QStringLiteral("SELECT name FROM fixtures WHERE id = %1").arg(id))
            .at(0)
            .toObject()
            .value("name")
            .toString();
    }

    // patch, f1 and f2 are local ids, while f1Server and f2Server are the server's ids for the
    // same fixtures. Reports use both kinds, so the two must not be swapped.
    std::int64_t patch = 0, f1 = 0, f2 = 0, f1Server = 0, f2Server = 0;
    std::unique_ptr<MutationUploadNotifier> uploader;
    CloudUser other;
};

// The result points into the report, which must stay alive while it is used; null means that the
// report has no set for this table.
const EntityChangeSet* setOf(const RemoteChangeReport& r, const char* table) {
    for (const auto& s : r.changeSets)
        if (s.table == table) return &s;
    return nullptr;
}

TEST_F(RemoteCheck, SeedsFirstThenFindsNewChangedAndDeletedRowsOfAnotherDevice) {
    auto svc = service();
    // With no watermark stored yet, the first check only records where to start and reports no
    // changes.
    const auto first = await(svc.check({}));
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->hasRemoteChanges());
    EXPECT_TRUE(setOf(*first, "fixtures")->seeded);
    EXPECT_TRUE(await(db->c().metadataRepo->get("sync_watermark_v1_fixtures")).has_value());

    changeOnOtherDevice();
    localRename("Local name"); // a pending edit of the row changed remotely
    // Taken once and handed to both later checks, so they judge the same local edits.
    const auto pending = db->pending();
    const auto second = await(svc.check(pending));
    ASSERT_TRUE(second.has_value());
    const auto* patches = setOf(*second, "patches");
    const auto* fixtures = setOf(*second, "fixtures");
    EXPECT_EQ(patches->newIds.size(), 1u);
    EXPECT_EQ(fixtures->updatedIds, (std::set<std::int64_t>{f1Server}));
    // The rename also moved the row's updated_on, but bookkeeping fields are left out, so only the
    // name is listed.
    ASSERT_EQ(fixtures->fieldDiffs.at(f1Server).size(), 1u);
    EXPECT_EQ(fixtures->fieldDiffs.at(f1Server)[0].field, "name");
    // Maps the server id to the local id. The display name is still known although the row is gone
    // from the server.
    EXPECT_EQ(fixtures->deleted, (std::map<std::int64_t, std::int64_t>{{f2Server, f2}}));
    EXPECT_EQ(fixtures->displayNames.at(f2Server), "Right");
    // One new patch, one updated fixture and one deleted fixture make 3. The conflict concerns the
    // updated fixture and is not counted again.
    EXPECT_EQ(second->remoteChangeCount(), 3);
    ASSERT_EQ(second->conflicts.size(), 1u);
    EXPECT_EQ(second->conflicts[0].kind, "edited_both");
    EXPECT_EQ(second->conflicts[0].localId, f1);
    // Changes the user has not synced keep the watermark where it was.
    const auto third = await(svc.check(pending));
    EXPECT_EQ(setOf(*third, "fixtures")->updatedIds.size(), 1u);
}

TEST_F(RemoteCheck, KeepRemoteDropsTheCollidingEditAndAppliesTheDeletion) {
    FakeDownload download;
    auto sync = launchSync(download);
    await(service().check({})); // seeded at the last sync
    changeOnOtherDevice("Remote name");
    localRename("Local name");

    await(sync->runLaunchCheck());
    ASSERT_EQ(sync->state().status, LaunchSyncStatus::promptReady);
    EXPECT_EQ(sync->conflictCount(), 1);
    // Refused without side effects on the state: the prompt stays open and a second call with a
    // resolution can follow.
    EXPECT_FALSE(await(sync->syncNow())); // conflicts need a choice
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::promptReady);

    EXPECT_TRUE(await(sync->syncNow(ConflictResolution::keepRemote), 30000));
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::synced);
    EXPECT_EQ(download.calls, 1);
    // The server keeps the other device's name and the queue is empty, so the local edit was
    // discarded, not uploaded.
    EXPECT_EQ(serverName(f1Server), "Remote name");
    EXPECT_TRUE(db->pending().empty());
    // FakeDownload writes nothing to the cache, so it is the sync itself that removed this row.
    EXPECT_FALSE(await(db->c().fixtureRepo->getById(f2)).has_value()); // deleted remotely
    await(sync->runLaunchCheck());                                     // once per user and run
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::synced);
}

TEST_F(RemoteCheck, KeepLocalUploadsThisDevicesVersionAndKeepsDeletionsForLater) {
    FakeDownload download;
    auto sync = launchSync(download);
    await(service().check({}));
    changeOnOtherDevice("Remote name");
    localRename("Local name");
    await(sync->runLaunchCheck());
    ASSERT_EQ(sync->state().status, LaunchSyncStatus::promptReady);
    EXPECT_TRUE(await(sync->syncNow(ConflictResolution::keepLocal), 30000));
    EXPECT_EQ(serverName(f1Server), "Local name");
    // The fixture deleted on the other device is still here after a successful sync: keepLocal
    // does not apply remote deletions.
    EXPECT_TRUE(await(db->c().fixtureRepo->getById(f2)).has_value());
}

TEST_F(RemoteCheck, AFailedUploadStopsTheSyncBeforeAnyDownload) {
    FakeDownload download;
    auto sync = launchSync(download);
    await(service().check({}));
    // A new patch touches no row edited here, so there is something to sync but no conflict, and
    // syncNow() works without a resolution.
    other.run("mutation { insert_patches_one(object: {name: \"Remote\"}) { id } }");
    localRename("Local name");
    await(sync->runLaunchCheck());
    ASSERT_EQ(sync->state().status, LaunchSyncStatus::promptReady);
    // Set only after the launch check, whose own queries would otherwise use up the single failure
    // meant for the upload.
    ASSERT_TRUE(fault({{"path", "/v1/graphql"}, {"status", 500}, {"count", 1}}));
    EXPECT_FALSE(await(sync->syncNow(), 30000));
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::syncFailed);
    EXPECT_EQ(sync->errorText(), QString::fromUtf8(LaunchSync::kUploadFailedText));
    EXPECT_EQ(download.calls, 0);
    // The edit stays queued, so a retry can still send it.
    EXPECT_EQ(db->pending().size(), 1u);

    // Nothing downloaded either when the download is not there.
    download.outcome.reset();
    // The injected failure is spent, so the retry gets past the upload and fails on the empty
    // outcome instead, which the different error text shows.
    EXPECT_FALSE(await(sync->syncNow(), 30000));
    EXPECT_EQ(sync->errorText(), QString::fromUtf8(LaunchSync::kDownloadFailedText));
}

// A failure after the sync has begun to change data (here keep-remote dropped the colliding
// edit, then the download failed): the error says the sync failed and to try again, and does
// not claim that the data is unchanged.
TEST_F(RemoteCheck, AnUnexpectedFailureSaysSoWithoutClaimingTheDataIsUnchanged) {
    FakeDownload download;
    download.throws = true;
    auto sync = launchSync(download);
    await(service().check({}));
    changeOnOtherDevice("Remote name");
    localRename("Local name");
    await(sync->runLaunchCheck());
    ASSERT_EQ(sync->state().status, LaunchSyncStatus::promptReady);
    EXPECT_FALSE(await(sync->syncNow(ConflictResolution::keepRemote), 30000));
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::syncFailed);
    EXPECT_EQ(sync->errorText(), "Sync failed unexpectedly. Try again from the menu.");
    // Proves that the failure came from the download and not from an earlier step.
    EXPECT_EQ(download.calls, 1);
    EXPECT_TRUE(db->pending().empty()); // the local edit was dropped before the failure
}

TEST_F(RemoteCheck, TheCheckRunsOncePerUserAndOnlyAfterAFullSync) {
    FakeDownload download;
    auto sync = launchSync(download);
    other.run("mutation { insert_patches_one(object: {name: \"Remote\"}) { id } }");
    await(db->c().metadataRepo->set("unrelated", "x"));
    // No full sync recorded: quiet, without a query.
    await(db->c().wipeDatabase());
    // Even this quiet run uses up the one check per user, so recording a full sync afterwards does
    // not make the next call look again.
    await(sync->runLaunchCheck());
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::quiet);
    await(db->c().markFullSyncComplete());
    await(sync->runLaunchCheck());
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::quiet); // flag already set
    // Clears the once-only flag and returns to idle, so the following call really checks. The
    // wiped cache lacks the server's rows, and the result is a prompt.
    sync->userChanged();
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::idle);
    await(sync->runLaunchCheck());
    EXPECT_EQ(sync->state().status, LaunchSyncStatus::promptReady);
}

} // namespace
} // namespace kltest

namespace kltest {
namespace {

TEST_F(RemoteCheck, RowsStillWaitingForParentsAfterTheLastPassStopTheSyncToo) {
    FakeDownload download;
    auto sync = launchSync(download);
    await(service().check({}));
    other.run("mutation { insert_patches_one(object: {name: \"Remote\"}) { id } }");
    await(sync->runLaunchCheck());
    ASSERT_EQ(sync->state().status, LaunchSyncStatus::promptReady);
    // A sequence six deep, queued children first: each pass can send one level only.
    std::vector<std::int64_t> chain{db->effect("Level 0")};
    for (int i = 1; i < 6; ++i)
        chain.push_back(db->effect(QStringLiteral("Level %1").arg(i), chain.back(), 0));
    // The queue becomes Level 5 down to Level 0. A child cannot go before its parent has been
    // sent, so the first pass sends only Level 0, the next only Level 1, and so on; parents first
    // would not force a pass per level.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        await(db->c().mutationRepo->add(MutationEntity(*it, "effect", "create", 5)));
    EXPECT_FALSE(await(sync->syncNow(), 30000));
    EXPECT_EQ(sync->errorText(), QString::fromUtf8(LaunchSync::kUploadFailedText));
    // No request failed here, yet rows left waiting count as an upload failure and stop the sync
    // before the download.
    EXPECT_EQ(download.calls, 0);
    const auto left = db->pending();
    // Levels 0 to 4 have gone out, and Level 5 alone remains, both in the queue and as the
    // uploader's one deferred row.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].entityLocalId, chain.back());
    EXPECT_EQ(uploader->state().lastResult->stillDeferred, 1);
}

} // namespace
} // namespace kltest

namespace kltest {
namespace {

TEST_F(RemoteCheck, StampsCompareAsInstantsAndARowStampedInTheFutureHidesNoLaterEdit) {
    // The same instant in the server's forms, and orders that the text order gets wrong.
    struct Case {
        // "later" means strictly later. For example 21:30 at +05:30 is 16:00 UTC, so it equals
        // 16:00Z and is not later, while 15:00 at -02:00 is 17:00 UTC and is. Stamps that cannot
        // be read fall back to text order, as the last row shows.
        const char* a;
        const char* b;
        bool later;
    } cases[] = {
        {"2026-12-19T16:00:00.000001+00:00", "2026-12-19T16:00:00Z", true},
        {"2026-12-19T16:00:00Z", "2026-12-19T16:00:00.000+00:00", false},
        {"2026-12-19T21:30:00+05:30", "2026-12-19T16:00:00.000000+00:00", false},
        {"2026-12-19T16:00:01+00:00", "2026-12-19T21:30:00+05:30", true},
        {"2026-12-19T15:00:00-02:00", "2026-12-19T16:00:00Z", true},
        {"2026-12-19T16:00:00.5", "2026-12-19T16:00:00Z", true}, // no zone: UTC
        {"not a date b", "not a date a", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteChangeCheckService::stampIsLater(c.a, c.b), c.later)
            << c.a << " vs " << c.b;

    // A fixture created by an older client east of UTC: its stamp lies hours ahead.
    const auto patchServer = *await(db->c().patchRepo->getServerId(patch));
    // 5 hours and 30 minutes in microseconds, 19,800,000,000 in total. The LL suffix keeps the
    // products in 64 bits, since 5 hours alone exceed a 32-bit int.
    const QString ahead = QString::fromStdString(payload::formatDateTime(
        DateTime::nowUtc().addMicroseconds(5LL * 3600 * 1'000'000 + 30LL * 60 * 1'000'000)));
    const Json made = other.run("mutation($o: fixtures_insert_input!) { insert_fixtures_one("
                                "object: $o) { id updated_on } }",
                                Json{{"o",
                                      {{"name", "Skewed"},
                                       {"patch_id", patchServer},
                                       {"created_on", ahead.toStdString()},
                                       {"updated_on", ahead.toStdString()}}}});
    ASSERT_TRUE(made.contains("insert_fixtures_one")) << made.dump();
    // Makes sure that the server kept the stamp it was sent. Had it put in its own time, no row
    // would lie in the future and the rest would prove nothing.
    ASSERT_TRUE(RemoteChangeCheckService::stampIsLater(
        QString::fromStdString(made["insert_fixtures_one"]["updated_on"].get<std::string>()),
        QString::fromStdString(payload::formatDateTime(DateTime::nowUtc()))));

    auto svc = service();
    const auto first = await(svc.check({}));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(setOf(*first, "fixtures")->seeded);
    const auto mark = await(db->c().metadataRepo->get("sync_watermark_v1_fixtures"));
    ASSERT_TRUE(mark.has_value());
    // The watermark must not follow the newest stamp blindly. Taken from the skewed row it would
    // lie 5.5 hours ahead, and edits made until then would fall below it and go unnoticed.
    EXPECT_FALSE(RemoteChangeCheckService::stampIsLater(
        *mark, QString::fromStdString(payload::formatDateTime(DateTime::nowUtc()))))
        << mark->toStdString();

    // The other device renames a fixture now, which the server stamps below the skewed row.
    other.run("mutation($id: Int!) { update_fixtures_by_pk(pk_columns: {id: $id}, _set: {name: "
              "\"Left wash\"}) { id } }",
              Json{{"id", f1Server}});
    const auto second = await(svc.check({}));
    ASSERT_TRUE(second.has_value());
    // The rename is found although its stamp is older than the skewed row's, and the skewed
    // fixture itself is not reported as updated.
    EXPECT_EQ(setOf(*second, "fixtures")->updatedIds, (std::set<std::int64_t>{f1Server}));
}

} // namespace
} // namespace kltest
