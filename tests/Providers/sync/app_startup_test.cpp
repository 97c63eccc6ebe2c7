// The first-run start-up over a real local database and the local cloud, its retry delays on
// virtual time, and what a sign-out in the middle of a run leaves behind.

#include "Controllers/Database/sync/sync_test_support.h"

#include "Controllers/Helpers/clock.h"
#include "Providers/sync/app_startup_provider.h"

#include <QPromise>

using namespace kl;

namespace kltest {
namespace {

// A download the test finishes when it likes.
struct HeldDownload final : InitialDownloadRunner {
    int calls = 0;
    // Made anew on each call, so finish() completes the latest download. It is null until
    // downloadAll() has run, which is why the tests wait for calls to reach 1 first.
    std::shared_ptr<QPromise<std::optional<InitialDownloadOutcome>>> promise;
    QFuture<std::optional<InitialDownloadOutcome>> downloadAll() override {
        ++calls;
        promise = std::make_shared<QPromise<std::optional<InitialDownloadOutcome>>>();
        promise->start();
        return promise->future();
    }
    void finish(std::optional<InitialDownloadOutcome> outcome) {
        // The result has to be added before finish(), because a finished promise takes no more
        // results.
        promise->addResult(outcome);
        promise->finish();
    }
};

// Wires an AppStartup to the database, uploader and cloud of SyncTest, with the download, the user
// record and the signed-in id under the test's control. The counters and the status list are
// shared by every start-up object a test makes.
class AppStartupTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        await(db->c().metadataRepo->setHiveMigrated());
        uploader = makeUploader();
        // Kept apart from user.uid, so that a test can sign out by clearing it and still name the
        // account that left.
        signedIn = user.uid;
    }
    // The services capture this fixture and point into its members, so the returned object must
    // not outlive the test body.
    std::unique_ptr<AppStartup> makeStartup() {
        AppStartup::Services s;
        s.userId = [this] { return signedIn; };
        s.clientReady = [] { return true; };
        SqlCache* cache = &db->c();
        s.cache = [cache] { return cache; };
        s.userRecordExists = [this](QString) {
            ++recordAsks;
            // The counter has already been raised for this call: with missingRecords at 3, calls 1
            // to 3 answer false and call 4 answers true.
            return kl::readyFuture(recordAsks > missingRecords);
        };
        s.uploader = [this] { return uploader.get(); };
        s.downloader = [this] { return &download; };
        s.startRecordingSync = [this] { ++recordingSyncs; };
        auto startup = std::make_unique<AppStartup>(std::move(s));
        // Connected before the caller can run start(), so the list also contains the first status
        // of the run.
        QObject::connect(startup.get(), &AppStartup::stateChanged,
                         [this, p = startup.get()] { statuses.push_back(p->state().status); });
        return startup;
    }
    bool fullSyncRecorded() { return await(db->c().hasCompletedFullSync()); }

    // Retry delays run on this clock and pass only when a test advances it, so the waits between
    // attempts cost no real time.
    ScopedVirtualClock vc;
    std::unique_ptr<MutationUploadNotifier> uploader;
    HeldDownload download;
    QString signedIn;
    int recordAsks = 0;
    int missingRecords = 0;
    int recordingSyncs = 0;
    std::vector<AppStartupStatus> statuses;
};

TEST_F(AppStartupTest, RetriesTheUserRecordThenUploadsDownloadsAndRecordsTheFullSync) {
    missingRecords = 3;
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Offline"}, WriteSource::user, user.uid));
    auto startup = makeStartup();
    startup->start();
    for (int n = 1; n <= 3; ++n) {
        // Waits for idle as well as the count: the retry has to be scheduled before the clock
        // moves, or the advance would not reach it.
        ASSERT_TRUE(waitFor(
            [&] { return recordAsks == n && startup->state().status == AppStartupStatus::idle; }));
        EXPECT_EQ(startup->userRecordRetries(), n);
        // The delay grows by two seconds a time: 2, 4 and 6. Stopping one millisecond short shows
        // that the retry is not early, and the last millisecond then sets it off.
        vc->advance(std::chrono::seconds(2 * n) - std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        EXPECT_EQ(recordAsks, n) << "retry " << n << " came early";
        vc->advance(std::chrono::milliseconds(1));
    }
    // The fourth request finds the record, and the offline patch is uploaded before the download
    // begins, so this wait gets a longer limit.
    ASSERT_TRUE(waitFor([&] { return download.calls == 1; }, 20000));
    EXPECT_EQ(startup->state().status, AppStartupStatus::downloading);
    EXPECT_TRUE(db->pending().empty()); // the replay upload ran first
    EXPECT_EQ(serverCount("patches"), 1);
    download.finish(InitialDownloadOutcome{.ingested = 4});
    ASSERT_TRUE(waitFor([&] { return startup->state().status == AppStartupStatus::complete; }));
    EXPECT_TRUE(fullSyncRecorded());
    // Success sets the retry count back from 3 to 0.
    EXPECT_EQ(startup->userRecordRetries(), 0);
    EXPECT_EQ(recordingSyncs, 1);
    EXPECT_EQ(startup->state().downloadResult->ingested, 4);
}

TEST_F(AppStartupTest, GivesUpAfterTheTenthRetry) {
    missingRecords = 100;
    auto startup = makeStartup();
    startup->start();
    // Ten retries wait 2, 4 and so on up to 20 seconds. With the first request that makes 11 in
    // all, and the last one has no retry after it.
    for (int n = 1; n <= 10; ++n) {
        ASSERT_TRUE(waitFor([&] { return recordAsks == n; }));
        ASSERT_TRUE(waitFor([&] { return startup->userRecordRetries() == n; }));
        vc->advance(std::chrono::seconds(2 * n));
    }
    ASSERT_TRUE(waitFor([&] { return startup->state().status == AppStartupStatus::failed; }));
    EXPECT_EQ(recordAsks, 11);
    EXPECT_EQ(startup->errorText(), "User record not found on server");
    // Once the run has failed, a change of client must not start it again, so the request count
    // stays at 11.
    startup->clientChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(recordAsks, 11);
}

TEST_F(AppStartupTest, ASignOutDuringTheDownloadDropsItsResults) {
    auto startup = makeStartup();
    startup->start();
    ASSERT_TRUE(waitFor([&] { return download.calls == 1; }));
    // The id is cleared before the notification, so that code asking for the user while handling
    // it already sees nobody signed in.
    signedIn.clear();
    startup->userIdChanged(user.uid, QString());
    EXPECT_EQ(startup->state().status, AppStartupStatus::idle);
    // The download ends after its user has left. Its outcome must not move the state, mark a full
    // sync or start the recording sync.
    download.finish(InitialDownloadOutcome{.ingested = 9});
    // There is no change to wait for, so a fixed number of event rounds gives the late result its
    // chance to arrive.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(startup->state().status, AppStartupStatus::idle);
    EXPECT_FALSE(startup->state().downloadResult.has_value());
    EXPECT_FALSE(fullSyncRecorded());
    EXPECT_EQ(recordingSyncs, 0);
}

TEST_F(AppStartupTest, AnIncompleteDownloadIsNotRecordedAsAFullSync) {
    auto startup = makeStartup();
    startup->start();
    ASSERT_TRUE(waitFor([&] { return download.calls == 1; }));
    // One phase failed: the start-up still completes, so the user can go on, but the full sync
    // stays unrecorded.
    download.finish(
        InitialDownloadOutcome{.ingested = 3, .failed = 1, .allPhasesSucceeded = false});
    ASSERT_TRUE(waitFor([&] { return startup->state().status == AppStartupStatus::complete; }));
    EXPECT_FALSE(fullSyncRecorded());

    // A recorded full sync: complete at once, without upload or download.
    await(db->c().markFullSyncComplete());
    // The first run's statuses are in the same list and would break the exact comparison below.
    statuses.clear();
    auto again = makeStartup();
    again->start();
    ASSERT_TRUE(waitFor([&] { return again->state().status == AppStartupStatus::complete; }));
    // Still the one call from the first run.
    EXPECT_EQ(download.calls, 1);
    EXPECT_EQ(statuses, (std::vector<AppStartupStatus>{AppStartupStatus::initializing,
                                                       AppStartupStatus::complete}));
}

TEST_F(AppStartupTest, AnotherAccountsRowsAreClearedBeforeThisUsersStartUp) {
    // The device last held another account, which never signed out: its patch and its
    // pending edit must neither show nor go to this user's account.
    await(db->c().setCurrentUserId("someone-else"));
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Theirs"}, WriteSource::user,
                                    "someone-else"));
    // Makes sure the other account's edit really is waiting, so that the empty queue checked later
    // means it was removed.
    ASSERT_EQ(db->pending().size(), 1u);
    auto startup = makeStartup();
    startup->start();
    ASSERT_TRUE(waitFor([&] { return download.calls == 1; }));
    EXPECT_TRUE(await(db->c().patchRepo->getAll()).empty());
    EXPECT_TRUE(db->pending().empty());
    // The queue could also have emptied by uploading; a server count of zero rules that out.
    EXPECT_EQ(serverCount("patches"), 0);
    EXPECT_EQ(await(db->c().getCurrentUserId()), std::optional<QString>(user.uid));
    // The migration flag set in SetUp() belongs to the device and not to an account, so clearing
    // the rows must leave it in place.
    EXPECT_TRUE(await(db->c().isHiveMigrated()));

    // The same user again: nothing of theirs goes.
    download.finish(InitialDownloadOutcome{.ingested = 0});
    ASSERT_TRUE(waitFor([&] { return startup->state().status == AppStartupStatus::complete; }));
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Mine"}, WriteSource::user, user.uid));
    // The first run recorded a full sync and the stored user id now matches, so this one completes
    // without a download to finish and keeps the patch.
    auto again = makeStartup();
    again->start();
    ASSERT_TRUE(waitFor([&] { return again->state().status == AppStartupStatus::complete; }));
    EXPECT_EQ(await(db->c().patchRepo->getAll()).size(), 1u);
}

} // namespace
} // namespace kltest
