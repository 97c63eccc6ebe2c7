// Two devices of one account, each with a database of its own, on one local cloud: edits made
// offline on one reach the other through its first-run download and, later, its launch sync.

#include "Providers/sync/synced_device.h"
#include "support/zone_scope.h"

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

namespace kltest {
namespace {

// The two devices' zones: the first device's edits, then the second device's checks.
struct Zones {
    const char* first;
    const char* second;
};

class TwoZones : public SyncTest, public ::testing::WithParamInterface<Zones> {
protected:
    // The first device's database opens in its zone (SetUp runs after the constructor).
    TwoZones() { zone.emplace(GetParam().first); }
    void onFirst() { switchTo(GetParam().first); }
    void onSecond() { switchTo(GetParam().second); }
    void switchTo(const char* z) {
        zone.reset();
        zone.emplace(z);
    }
    static std::vector<QString> patchNames(SqlCache& c, const QString& uid) {
        std::vector<QString> out;
        for (const auto& p : await(c.patchRepo->getAll()))
            if (p.createdById == uid) out.push_back(p.name);
        return out;
    }
    std::optional<ZoneScope> zone;
};

TEST_P(TwoZones, ACreateRenameAndDeleteOfOneDeviceReachTheOther) {
    auto& a = db->c();
    const auto u = WriteSource::user;
    // Stamped as the patch pages stamp a new row.
    const DateTime now = DateTime::nowUtc();
    const auto patch = await(a.patchRepo->upsert(
        PatchSnapshot{.name = "Stage", .createdOn = now, .updatedOn = now}, u, user.uid));
    auto uploader = makeUploader();
    ASSERT_EQ(upload(*uploader).failed, 0);
    // The server holds the create's times as the instants they were, whatever the zone.
    const QJsonObject stored =
        serverRows("SELECT created_on, updated_on FROM patches").at(0).toObject();
    for (const char* key : {"created_on", "updated_on"}) {
        const auto at = DateTime::tryParse(stored.value(key).toString());
        ASSERT_TRUE(at.has_value()) << key;
        EXPECT_LT(std::abs(at->differenceMicros(DateTime::nowUtc())), 120'000'000LL)
            << key << " " << stored.value(key).toString().toStdString();
    }

    // The second device's first run, in its own zone: the download, then the check that
    // seeds its watermarks.
    onSecond();
    SyncedDevice b(CloudUser::signIn(cloud(), "tech@example.com"));
    auto startup = b.startup();
    startup->start();
    ASSERT_TRUE(
        waitFor([&] { return startup->state().status == AppStartupStatus::complete; }, 30000))
        << startup->errorText().toStdString();
    EXPECT_EQ(patchNames(b.db.c(), user.uid), std::vector<QString>{"Stage"});
    auto firstRun = b.launchSync();
    await(firstRun->runLaunchCheck());
    EXPECT_EQ(firstRun->state().status, LaunchSyncStatus::quiet);

    // A rename on the first device: offered at the second device's next launch.
    onFirst();
    await(a.patchRepo->updateName(patch, "Main stage", u, user.uid));
    ASSERT_EQ(upload(*uploader).failed, 0);
    onSecond();
    auto renamed = b.launchSync();
    await(renamed->runLaunchCheck());
    ASSERT_EQ(renamed->state().status, LaunchSyncStatus::promptReady);
    EXPECT_TRUE(await(renamed->syncNow(), 30000)) << renamed->errorText().toStdString();
    EXPECT_EQ(patchNames(b.db.c(), user.uid), std::vector<QString>{"Main stage"});
    auto settled = b.launchSync();
    await(settled->runLaunchCheck());
    EXPECT_EQ(settled->state().status, LaunchSyncStatus::quiet);

    // A deletion on the first device: offered too.
    onFirst();
    await(a.patchRepo->deleteById(patch, u, user.uid));
    ASSERT_EQ(upload(*uploader).failed, 0);
    onSecond();
    auto deleted = b.launchSync();
    await(deleted->runLaunchCheck());
    ASSERT_EQ(deleted->state().status, LaunchSyncStatus::promptReady);
    EXPECT_TRUE(await(deleted->syncNow(), 30000)) << deleted->errorText().toStdString();
    EXPECT_TRUE(patchNames(b.db.c(), user.uid).empty());
    EXPECT_TRUE(b.db.pending().empty());
}

INSTANTIATE_TEST_SUITE_P(EastAndWestOfUtc, TwoZones,
                         ::testing::Values(Zones{"Asia/Kolkata", "America/Los_Angeles"},
                                           Zones{"America/Los_Angeles", "Asia/Kathmandu"}));

} // namespace
} // namespace kltest
