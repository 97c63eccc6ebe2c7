// The home page's and the main menu's ports over the real sync, against the local cloud: the
// menu's save uploads an offline edit (and says so, or says what failed); the home page's
// launch prompt finds another device's change and its sync brings it in.

#include "Pages/Root/sync_ports.h"

#include "../../Controllers/Database/sync/sync_test_support.h"
#include "../../Views/qml_test_support.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Home/home_page.h"
#include "Pages/Home/home_texts.h"
#include "Pages/Menu/main_menu.h"
#include "Providers/sync/app_startup_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/launch_sync_provider.h"
#include "Providers/sync/sync_ingest_provider.h"
#include "Providers/sync/synced_device.h"
#include "Views/Decorations/kl_colors.h"
#include "support/page_view.h"

#include <QTemporaryDir>

using namespace kl;

namespace kltest {
namespace {

// The outbox's live count, as pendingMutationCountProvider follows it.
struct LivePending {
    PendingMutationCountNotifier notifier;
    sql::Subscription sub;
    explicit LivePending(const SqlCache& cache)
        : sub(cache.mutationRepo->watchPendingCount().listen(
              [this](const int& n) { notifier.setCount(n); }, {}, &notifier)) {}
    ~LivePending() { sub.cancel(); }
};

class SyncPorts : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        preferences().setValue("ver_12_info_shown", true);
        toastMessenger().clear();
    }
    void TearDown() override {
        toastMessenger().clear();
        setPreferencesPath(QString());
        SyncTest::TearDown();
    }
    MainMenuServices menuServices(SaveRunner* runner) {
        MainMenuServices s;
        s.closeMenu = [this] { ++closes; };
        s.saveRunner = [runner] { return runner; };
        s.isOnline = [] { return true; };
        return s;
    }
    QString toastText() {
        return toastMessenger().current() ? toastMessenger().current()->text : QString();
    }

    QTemporaryDir prefsDir;
    int closes = 0;
};

TEST_F(SyncPorts, MenuSaveUploadsAnOfflineEditAndShowsItsProgress) {
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Stage"}, WriteSource::user, user.uid));
    LivePending pending(db->c());
    auto uploader = makeUploader();
    UploadSaveRunner runner(uploader.get(), &pending.notifier);
    MainMenuState menu(menuServices(&runner));
    menu.start();
    ASSERT_TRUE(waitFor([&] { return menu.saveBlockVisible(); }));

    std::vector<std::tuple<int, int, QString>> progress;
    QObject::connect(&runner, &SaveRunner::changed, [&] {
        if (runner.running())
            progress.emplace_back(runner.processed(), runner.total(), runner.phase());
    });
    menu.save();
    ASSERT_TRUE(waitFor([&] { return !toastText().isEmpty(); }, 30000));
    EXPECT_EQ(toastText(), "Changes saved!");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(serverCount("patches"), 1);
    EXPECT_TRUE(std::find(progress.begin(), progress.end(),
                          std::tuple<int, int, QString>(0, 1, "patch")) != progress.end());
    EXPECT_EQ(std::get<0>(progress.back()), 1);
    // The outbox is empty: the save block goes away.
    EXPECT_TRUE(waitFor([&] { return !menu.saveBlockVisible(); }));
}

TEST_F(SyncPorts, MenuSaveThatFailsSaysSoAndKeepsTheEdit) {
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Stage"}, WriteSource::user, user.uid));
    LivePending pending(db->c());
    auto uploader = makeUploader();
    UploadSaveRunner runner(uploader.get(), &pending.notifier);
    MainMenuState menu(menuServices(&runner));
    menu.start();
    ASSERT_TRUE(fault({{"path", "/v1/graphql"}, {"status", 500}}));
    menu.save();
    ASSERT_TRUE(waitFor([&] { return !toastText().isEmpty(); }, 30000));
    EXPECT_EQ(toastText(), "Some changes failed to save (1 failed, 0 saved). Check your internet "
                           "connection and try again.");
    EXPECT_EQ(serverCount("patches"), 0);
    EXPECT_EQ(db->pending().size(), 1u);
    EXPECT_TRUE(menu.saveBlockVisible());
}

// A dead letter the run leaves out still waits: the run uploaded a row, so the toast is
// "Changes saved!", and the save block stays for the one that waits.
TEST_F(SyncPorts, MenuSaveWithADeadLetterLeftOutSaysSavedAndKeepsTheSaveBlock) {
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Stuck"}, WriteSource::user, user.uid));
    const qint64 stuck = *db->pending().front().id;
    for (int i = 0; i < 5; ++i)
        await(db->outbox().recordFailedAttempt(stuck, "earlier failure"));
    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "Fresh"}, WriteSource::user, user.uid));
    LivePending pending(db->c());
    auto uploader = makeUploader();
    UploadSaveRunner runner(uploader.get(), &pending.notifier);
    MainMenuState menu(menuServices(&runner));
    menu.start();
    menu.save();
    ASSERT_TRUE(waitFor([&] { return !toastText().isEmpty(); }, 30000));
    EXPECT_EQ(toastText(), "Changes saved!");
    EXPECT_EQ(serverCount("patches"), 1);
    // The dead letter still waits: the save block stays for another try.
    EXPECT_TRUE(waitFor([&] { return pending.notifier.count() == 1; }));
    EXPECT_TRUE(menu.saveBlockVisible());
}

// Another device of the same account: its own database, client, download and launch sync.
using Device = SyncedDevice;

// The other device's first launch: the start-up downloads everything, the launch check seeds
// its watermarks and finds nothing to offer.
void firstLaunch(Device& b) {
    auto startup = b.startup();
    auto launch = b.launchSync();
    CloudStartupSync port(startup.get(), launch.get());
    startup->start();
    ASSERT_TRUE(waitFor([&] { return port.startupStatus() == StartupStatus::complete; }, 30000))
        << port.startupError().toStdString();
    port.runLaunchCheck();
    ASSERT_TRUE(waitFor([&] { return port.launchStatus() == LaunchPromptStatus::quiet; }));
}

TEST_F(SyncPorts, LaunchPromptFindsAnotherDevicesChangeAndSyncsIt) {
    auto& a = db->c();
    const auto u = WriteSource::user;
    const auto patch = await(a.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
    const auto left = await(
        a.fixtureRepo->upsert(FixtureSnapshot{.name = "Left", .patchId = patch}, u, user.uid));
    auto uploaderA = makeUploader();
    ASSERT_EQ(upload(*uploaderA).failed, 0);

    Device b(CloudUser::signIn(cloud(), "tech@example.com"));
    ASSERT_NO_FATAL_FAILURE(firstLaunch(b));

    // This device renames the fixture and saves.
    auto l = *await(a.fixtureRepo->getById(left));
    l.name = "Left wash";
    await(a.fixtureRepo->upsert(l, u, user.uid));
    ASSERT_EQ(upload(*uploaderA).failed, 0);

    // The other device's next launch, through its home page.
    auto startup = b.startup();
    auto launch = b.launchSync();
    CloudStartupSync port(startup.get(), launch.get());
    std::vector<LaunchPromptStatus> previous;
    QObject::connect(&port, &StartupSync::launchChanged,
                     [&](LaunchPromptStatus p) { previous.push_back(p); });
    QStringList phases;
    QObject::connect(&port, &StartupSync::launchProgressChanged, [&] {
        if (!port.launchPhase().isEmpty())
            phases << QStringLiteral("%1 %2/%3")
                          .arg(port.launchPhase())
                          .arg(port.launchStep())
                          .arg(port.launchSteps());
    });
    QmlWindow window{QSize(1280, 720)};
    HomeServices s;
    s.isOnline = [] { return true; };
    s.startupSync = [&port]() -> StartupSync* { return &port; };
    s.homeOnTop = [] { return true; };
    HomePageState page(s);
    page.setDialogContext(window.host);
    page.start();
    startup->start();

    ASSERT_TRUE(waitFor([&] { return window.host->top() != nullptr; }, 30000));
    auto* prompt = window.host->top();
    EXPECT_EQ(prompt->title(), "Sync Available");
    EXPECT_EQ(prompt->message(), "You have 1 change saved remotely. Would you like to sync "
                                 "now?\n\n(Fixtures: 1)");
    EXPECT_EQ(previous, (std::vector{LaunchPromptStatus::idle, LaunchPromptStatus::checking}));
    prompt->pressAction();
    ASSERT_TRUE(waitFor([&] { return toastText() == "Sync complete."; }, 30000))
        << port.launchError().toStdString() << " / " << toastText().toStdString();
    EXPECT_TRUE(window.host->openDialogs().isEmpty());
    EXPECT_EQ(port.launchStatus(), LaunchPromptStatus::synced);
    const auto sid = *await(a.fixtureRepo->getServerId(left));
    const auto onB = await(b.db.c().fixtureRepo->getLocalId(sid));
    ASSERT_TRUE(onB);
    EXPECT_EQ(await(b.db.c().fixtureRepo->getById(*onB))->name, "Left wash");
    EXPECT_EQ(phases, (QStringList{"uploading 1/5", "downloading 2/5", "applying deletions 3/5",
                                   "checking 4/5", "done 5/5"}));
}

// Local changes that cannot go up: "Sync" on the launch prompt uploads, every upload fails,
// nothing comes down, and once the progress dialog has closed the page says so in red, in the
// window, with the outbox kept for the next try.
TEST_F(SyncPorts, LaunchSyncWhoseUploadsFailSaysSoAfterItsProgressCloses) {
    auto& a = db->c();
    const auto u = WriteSource::user;
    const auto patch = await(a.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
    const auto left = await(
        a.fixtureRepo->upsert(FixtureSnapshot{.name = "Left", .patchId = patch}, u, user.uid));
    auto uploaderA = makeUploader();
    ASSERT_EQ(upload(*uploaderA).failed, 0);

    Device b(CloudUser::signIn(cloud(), "tech@example.com"));
    ASSERT_NO_FATAL_FAILURE(firstLaunch(b));
    // Three edits on this device, not yet uploaded; one on the other device, uploaded.
    for (const char* name : {"Front", "Back", "Side"})
        await(b.db.c().patchRepo->upsert(PatchSnapshot{.name = name}, u, b.user.uid));
    const std::size_t queued = b.db.pending().size();
    ASSERT_EQ(queued, 3u);
    auto l = *await(a.fixtureRepo->getById(left));
    l.name = "Left wash";
    await(a.fixtureRepo->upsert(l, u, user.uid));
    ASSERT_EQ(upload(*uploaderA).failed, 0);

    auto startup = b.startup();
    auto launch = b.launchSync();
    CloudStartupSync port(startup.get(), launch.get());
    // The home page itself, in a window of the application's size with its dialog host and
    // its toasts along the bottom.
    prepareAppQml();
    HomeServices s;
    s.isOnline = [] { return true; };
    s.startupSync = [&port]() -> StartupSync* { return &port; };
    s.homeOnTop = [] { return true; };
    auto* page = new HomePageState(s);
    PageView view("qrc:/Pages/Home/HomePage.qml", page);
    ASSERT_TRUE(view.page);
    KLDialogHost* host = KLDialogHost::install(&view.window, &view.engine);
    view.showToasts();
    startup->start();
    ASSERT_TRUE(waitFor([&] { return host->top() != nullptr; }, 30000));
    ASSERT_EQ(host->top()->title(), "Sync Available");

    // Each toast as it shows, with whether a dialog was still open over the page.
    std::vector<std::pair<QString, bool>> shown;
    QObject::connect(&toastMessenger(), &ToastNotifier::currentChanged, [&] {
        if (const auto t = toastMessenger().current())
            shown.emplace_back(t->text, !host->openDialogs().isEmpty());
    });
    ASSERT_TRUE(fault({{"path", "/v1/graphql"}, {"status", 500}, {"count", -1}}));
    QQuickItem* syncButton = findItem(view.window.contentItem(), "dialog-action");
    ASSERT_TRUE(syncButton);
    QTest::mouseClick(
        &view.window, Qt::LeftButton, {},
        syncButton->mapToScene(QPointF(syncButton->width() / 2, syncButton->height() / 2))
            .toPoint());
    const QString failedText = QString::fromUtf8(LaunchSync::kUploadFailedText);
    ASSERT_TRUE(waitFor([&] { return toastText() == failedText; }, 30000))
        << port.launchError().toStdString() << " / " << toastText().toStdString();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(failedText, false));
    EXPECT_EQ(toastMessenger().current()->color, KLColors::red);
    EXPECT_TRUE(host->openDialogs().isEmpty());
    EXPECT_EQ(port.launchStatus(), LaunchPromptStatus::syncFailed);
    EXPECT_EQ(b.db.pending().size(), queued);
    // Drawn: the red bar with the text along the bottom of the window, nothing over it.
    view.grab("launch_sync_upload_failed.png");
    const QImage shot = view.window.grabWindow();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 3), KLColors::red);
}

} // namespace
} // namespace kltest
