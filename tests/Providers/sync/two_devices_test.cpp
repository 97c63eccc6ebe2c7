// Two devices of one account, each with a database of its own, on one local cloud: edits made
// offline on one reach the other through its first-run download and, later, its launch sync.

#include "Controllers/Database/sync/sync_test_support.h"

#include "Providers/sync/app_startup_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/launch_sync_provider.h"
#include "Providers/sync/sync_ingest_provider.h"

using namespace kl;

namespace kltest {
namespace {

struct SecondDevice {
    RepoDb db;
    CloudUser user;
    std::shared_ptr<SqlCache> cache{&*db.cache, [](SqlCache*) {}};
    std::shared_ptr<SyncIngestNotifier> ingest = std::make_shared<SyncIngestNotifier>(cache);
    std::shared_ptr<InitialDownloadNotifier> download;
    std::shared_ptr<InitialDownloadRunner> runner;
    std::unique_ptr<MutationUploadNotifier> uploader;

    explicit SecondDevice(CloudUser u) : user(std::move(u)) {
        await(db.c().setCurrentUserId(user.uid));
        await(db.c().metadataRepo->setHiveMigrated());
        InitialDownloadNotifier::Services s;
        auto client = user.client;
        s.client = [client]() -> std::shared_ptr<GraphqlClient> { return client; };
        const QString uid = user.uid;
        s.userId = [uid] { return uid; };
        s.ingest = [this] { return ingest; };
        s.database = [this] { return cache; };
        download = std::make_shared<InitialDownloadNotifier>(std::move(s));
        runner = adaptInitialDownload(download);
        MutationUploadNotifier::Services u2;
        u2.client = [client] { return kl::readyFuture(std::shared_ptr<GraphqlClient>(client)); };
        u2.cache = [this]() -> const SqlCache* { return cache.get(); };
        u2.userId = [uid] { return std::optional<QString>(uid); };
        uploader = std::make_unique<MutationUploadNotifier>(std::move(u2));
    }
    std::unique_ptr<LaunchSync> launchSync() {
        LaunchSync::Services s;
        auto client = user.client;
        s.client = [client] { return std::shared_ptr<GraphqlClient>(client); };
        const QString uid = user.uid;
        s.userId = [uid] { return uid; };
        s.cache = [this]() -> const SqlCache* { return cache.get(); };
        s.online = [] { return true; };
        s.uploader = [this] { return uploader.get(); };
        s.downloader = [this] { return runner.get(); };
        return std::make_unique<LaunchSync>(std::move(s));
    }
    std::vector<QString> fixtureNames() {
        std::vector<QString> out;
        for (const auto& f : await(db.c().fixtureRepo->getAll()))
            if (f.createdById == user.uid) out.push_back(f.name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

class TwoDevices : public SyncTest {};

TEST_F(TwoDevices, OfflineEditsOfOneAppearOnTheOtherAfterItsLaunchSync) {
    auto& a = db->c();
    const auto u = WriteSource::user;
    const auto patch = await(a.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
    const auto left = await(
        a.fixtureRepo->upsert(FixtureSnapshot{.name = "Left", .patchId = patch}, u, user.uid));
    const auto right = await(
        a.fixtureRepo->upsert(FixtureSnapshot{.name = "Right", .patchId = patch}, u, user.uid));
    auto uploader = makeUploader();
    ASSERT_EQ(upload(*uploader).failed, 0);

    // The second device's first run: start-up downloads everything, then the launch check
    // seeds its watermarks.
    SecondDevice b(CloudUser::signIn(cloud(), "tech@example.com"));
    AppStartup::Services s;
    const QString uid = user.uid;
    s.userId = [uid] { return uid; };
    s.clientReady = [] { return true; };
    s.cache = [&b]() -> const SqlCache* { return b.cache.get(); };
    s.userRecordExists = [](QString) { return kl::readyFuture(true); };
    s.uploader = [&b] { return b.uploader.get(); };
    s.downloader = [&b] { return b.runner.get(); };
    AppStartup startup(std::move(s));
    startup.start();
    ASSERT_TRUE(
        waitFor([&] { return startup.state().status == AppStartupStatus::complete; }, 30000))
        << startup.errorText().toStdString();
    EXPECT_EQ(b.fixtureNames(), (std::vector<QString>{"Left", "Right"}));
    auto firstRun = b.launchSync();
    await(firstRun->runLaunchCheck());
    EXPECT_EQ(firstRun->state().status, LaunchSyncStatus::quiet);

    // Offline on the first device: a rename, a new fixture, a deletion; then its upload.
    auto l = *await(a.fixtureRepo->getById(left));
    l.name = "Left wash";
    await(a.fixtureRepo->upsert(l, u, user.uid));
    await(a.fixtureRepo->upsert(FixtureSnapshot{.name = "Centre", .patchId = patch}, u, user.uid));
    await(a.fixtureRepo->deleteById(right, u, user.uid));
    ASSERT_EQ(upload(*uploader).failed, 0);

    // The second device's next launch.
    auto nextRun = b.launchSync();
    await(nextRun->runLaunchCheck());
    ASSERT_EQ(nextRun->state().status, LaunchSyncStatus::promptReady);
    EXPECT_TRUE(await(nextRun->syncNow(), 30000)) << nextRun->errorText().toStdString();
    EXPECT_EQ(b.fixtureNames(), (std::vector<QString>{"Centre", "Left wash"}));
    EXPECT_TRUE(b.db.pending().empty());
}

} // namespace
} // namespace kltest
