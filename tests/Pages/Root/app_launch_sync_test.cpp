// The whole application on an offscreen window, signed in to the local cloud through the
// host's real cloud plugins, on a device whose last run left three edits that cannot go up
// (their patch never reached the server) while another device of the account saved a change:
// the home page offers the sync, a click on "Sync" runs it, and the window says it failed.
#include "Pages/Root/kelvora_app.h"

#include "../../Controllers/Database/sync/sync_test_support.h"
#include "../../Providers/sync/synced_device.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/platform_channels.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Home/home_ports.h"
#include "Pages/Root/sync_ports.h"
#include "Providers/sync/launch_sync_provider.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"
#include "cloud_plugins.h"
#include "kl_application.h"
#include "kl_channels.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace kl;

namespace kltest {
namespace {

class CloudAppHost : public engine::AppHost {
public:
    CloudAppHost() {
        win.resize(1280, 720);
        host::cloud::registerCloudFirestore(&channels);
        host::cloud::registerCloudAuth(&channels);
        host::cloud::registerCloudCore(&channels);
        host::cloud::registerCloudStorage(&channels);
    }
    QQmlEngine* qmlEngine() override { return &engine; }
    QQuickWindow* window() override { return &win; }
    engine::BinaryMessenger* messenger() override { return &channels; }
    QStringList arguments() const override { return {}; }
    QString assetsPath() const override { return {}; }
    void setExitRequestHandler(ExitRequestHandler h) override { exitHandler = std::move(h); }
    void setTeardownHandler(std::function<void()> h) override { teardown = std::move(h); }

    QQmlEngine engine;
    QQuickWindow win;
    engine::BinaryMessenger channels;
    ExitRequestHandler exitHandler;
    std::function<void()> teardown;
};

QQuickItem* findNamed(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* c : root->childItems())
        if (auto* f = findNamed(c, name)) return f;
    return nullptr;
}

class AppLaunchSync : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        ASSERT_TRUE(home.isValid());
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
            saved.emplace_back(v, qgetenv(v));
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", home.filePath("Documents").toUtf8());
        QDir(home.path()).mkpath("Documents");
        setPreferencesPath(home.filePath("prefs.ini"));
        auto& p = preferences();
        cloud().writeCloudSettings(p);
        // Online: the reachability check reaches the local cloud.
        p.setValue("connectivity-check-host", "127.0.0.1");
        p.setValue("connectivity-check-port", cloud().port());
        p.setValue("engine-bind-address", "127.0.0.1");
        p.setValue("engine-port", 16455);
        p.setValue("engine-broadcast-address", "127.0.0.3");
        p.setValue("ver_12_info_shown", true);
        toastMessenger().clear();
    }
    void TearDown() override {
        toastMessenger().clear();
        setPreferencesPath(QString());
        for (const auto& [k, v] : saved)
            if (v.isNull())
                qunsetenv(k);
            else
                qputenv(k, v);
        SyncTest::TearDown();
    }
    QTemporaryDir home;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(AppLaunchSync, UploadsThatCannotGoUpSayInTheWindowThatTheSyncWasCancelled) {
    // The account's user record, as the sign-up page makes it.
    ASSERT_EQ(cloud()
                  .call("POST", "/api/users/create-user",
                        QJsonDocument(QJsonObject{{"id", user.uid}, {"email", "tech@example.com"}})
                            .toJson(QJsonDocument::Compact),
                        user.token.toUtf8())
                  .status,
              200);
    auto& a = db->c();
    const auto u = WriteSource::user;
    const auto patch = await(a.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
    const auto left = await(
        a.fixtureRepo->upsert(FixtureSnapshot{.name = "Left", .patchId = patch}, u, user.uid));
    auto uploaderA = makeUploader();
    ASSERT_EQ(upload(*uploaderA).failed, 0);

    // The other device's last run: downloaded everything, then three fixtures on a patch that
    // never reached the server (its own upload is gone), so each waits for a parent.
    const QString dbFile = home.filePath("Documents/kelvora.db");
    {
        SyncedDevice b(CloudUser::signIn(cloud(), "tech@example.com"));
        auto startup = b.startup();
        auto launch = b.launchSync();
        CloudStartupSync port(startup.get(), launch.get());
        startup->start();
        ASSERT_TRUE(
            waitFor([&] { return port.startupStatus() == StartupStatus::complete; }, 30000));
        port.runLaunchCheck();
        ASSERT_TRUE(waitFor([&] { return port.launchStatus() == LaunchPromptStatus::quiet; }));
        const auto ghost = await(b.db.c().patchRepo->upsert(PatchSnapshot{.name = "Ghost"},
                                                            WriteSource::server, b.user.uid));
        for (const char* name : {"Front", "Back", "Side"})
            await(b.db.c().fixtureRepo->upsert(FixtureSnapshot{.name = name, .patchId = ghost}, u,
                                               b.user.uid));
        ASSERT_EQ(b.db.pending().size(), 3u);
        await(b.db.c().db().close());
        ASSERT_TRUE(QFile::copy(b.db.path, dbFile));
    }
    auto l = *await(a.fixtureRepo->getById(left));
    l.name = "Left wash";
    await(a.fixtureRepo->upsert(l, u, user.uid));
    ASSERT_EQ(upload(*uploaderA).failed, 0);

    // The application, signed in from its last run.
    CloudAppHost host;
    setPlatformMessenger(&host.channels);
    bool signedIn = false;
    invokePlatform(pluginChannel("firebase_core"), "initializeApp",
                   CloudOptions::fromSettings().toMap())
        .then([&](const QVariant&) {
            return invokePlatform(
                pluginChannel("firebase_auth"), "signInWithEmailAndPassword",
                QVariantMap{{"email", "tech@example.com"}, {"password", "secret1"}});
        })
        .unwrap()
        .then([&](const QVariant&) { signedIn = true; });
    ASSERT_TRUE(waitFor([&] { return signedIn; }, 15000));
    host.win.show();
    struct Teardown {
        CloudAppHost& h;
        ~Teardown() {
            if (h.teardown) h.teardown();
            setPlatformMessenger(nullptr);
        }
    } teardownGuard{host};
    runApplication(&host);
    ASSERT_TRUE(waitFor([] { return runningApplication() != nullptr; }));
    auto* app = runningApplication();
    ASSERT_TRUE(waitFor([&] { return app->navigator()->currentName() == "home"; }, 30000))
        << app->navigator()->currentName().toStdString();

    // On a machine with no Art-Net network (this namespace has loopback only) the engine's
    // error dialog opens as the home page starts; the prompt follows the start-up's requests
    // to the cloud and covers it.
    KLDialogHost* dialogs = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            dialogs = KLDialogHost::forContext(app->rootItem());
            return dialogs && dialogs->openDialogs().size() == 2;
        },
        60000));
    ASSERT_EQ(dialogs->openDialogs().front()->title(), "Art-Net Error");
    ASSERT_EQ(dialogs->top()->title(), "Sync Available");
    KLDialogController* prompt = dialogs->top();
    auto* promptView = qobject_cast<QQuickItem*>(
        prompt->view() ? prompt->view()->property("contentItem").value<QObject*>() : nullptr);
    ASSERT_TRUE(promptView);
    QQuickItem* syncButton = findNamed(promptView, "dialog-action");
    ASSERT_TRUE(syncButton);
    ASSERT_EQ(syncButton->property("text").toString(), "Sync");
    std::vector<std::pair<QString, bool>> shown;
    QObject::connect(&toastMessenger(), &ToastNotifier::currentChanged, [&] {
        if (const auto t = toastMessenger().current())
            shown.emplace_back(t->text, dialogs->openDialogs().contains(prompt));
    });
    QTest::mouseClick(
        &host.win, Qt::LeftButton, {},
        syncButton->mapToScene(QPointF(syncButton->width() / 2, syncButton->height() / 2))
            .toPoint());
    const QString failedText = QString::fromUtf8(LaunchSync::kUploadFailedText);
    ASSERT_TRUE(waitFor(
        [&] {
            return toastMessenger().current() && toastMessenger().current()->text == failedText;
        },
        30000))
        << (toastMessenger().current() ? toastMessenger().current()->text.toStdString()
                                       : std::string("no toast"));
    EXPECT_EQ(shown, (std::vector<std::pair<QString, bool>>{{failedText, false}}));
    EXPECT_EQ(toastMessenger().current()->color, KLColors::red);
    // The progress dialog has gone; the engine's error is still up, as the user left it.
    ASSERT_EQ(dialogs->openDialogs().size(), 1);
    EXPECT_EQ(dialogs->top()->title(), "Art-Net Error");
    EXPECT_EQ(startupSync().launchStatus(), LaunchPromptStatus::syncFailed);
    // Drawn: the red bar along the bottom of the window, in its own colour over the dialog's
    // veil, its text in white.
    QImage shot;
    waitFor(
        [&] {
            shot = host.win.grabWindow();
            return shot.pixelColor(shot.width() / 2, shot.height() - 3) == KLColors::red;
        },
        2000);
    shot.save(QDir::current().filePath("app_launch_sync_upload_failed.png"));
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 3), KLColors::red);
    int white = 0;
    for (int x = 0; x < 400; ++x)
        if (shot.pixelColor(x, shot.height() - 20).lightness() > 230) ++white;
    EXPECT_GT(white, 10) << "no text drawn on the bar";
}

} // namespace
} // namespace kltest
