// Two devices of one account, each with a database of its own, on one local cloud: edits made
// offline on one reach the other through its first-run download and, later, its launch sync.

#include "Providers/sync/synced_device.h"

using namespace kl;

namespace kltest {
namespace {

struct SecondDevice : SyncedDevice {
    using SyncedDevice::SyncedDevice;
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
