// The application started in-process on an offscreen window, with the host's channels
// replaced by a test messenger: the welcome page shows, then the sign-in page.
#include "Pages/Root/kelvora_app.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Pages/Root/kelvora_root.h"
#include "Providers/auth_provider.h"
#include "Providers/core/state_container.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Fonts/kl_fonts.h"
#include "Views/Widgets/kl_dialogs.h"
#include "kl_application.h"
#include "support/page_view.h"
#include "support/qt_wait.h"
#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using kl::KLColors;

namespace {
class TestHost : public kl::engine::AppHost {
public:
    TestHost() {
        win.resize(1280, 720);
        channels.setMethodCallHandler(
            "plugins.kelvora/firebase_core", [this](const QString& method, const QVariant& args,
                                                    kl::engine::MethodResultCallback r) {
                initCalls << method;
                options = args.toMap();
                r(kl::engine::MethodResult::success(QVariantMap{{"name", "[DEFAULT]"}}));
            });
    }
    QQmlEngine* qmlEngine() override { return &engine; }
    QQuickWindow* window() override { return &win; }
    kl::engine::BinaryMessenger* messenger() override { return &channels; }
    QStringList arguments() const override { return {}; }
    QString assetsPath() const override { return {}; }
    void setExitRequestHandler(ExitRequestHandler h) override { exitHandler = std::move(h); }
    void setTeardownHandler(std::function<void()> h) override { teardown = std::move(h); }
    std::function<void()> teardown;

    QQmlEngine engine;
    QQuickWindow win;
    kl::engine::BinaryMessenger channels;
    ExitRequestHandler exitHandler;
    QStringList initCalls;
    QVariantMap options;
};

// The application lets go of the window's objects before the host goes, even when an
// assertion ends the test early.
struct TeardownGuard {
    TestHost& h;
    ~TeardownGuard() {
        if (h.teardown) h.teardown();
    }
};
} // namespace

TEST(KelvoraApp, StartsOnWelcomeThenLoginAndAnswersExit) {
    auto level = kl::Logs::minVerbosity();
    QTemporaryDir prefs;
    kl::setPreferencesPath(prefs.filePath("prefs.ini"));
    // Nothing answers here: the reachability check fails fast on loopback.
    kl::preferences().setValue("connectivity-check-host", "127.0.0.1");
    kl::preferences().setValue("connectivity-check-port", 9);
    // The Art-Net engine the gate starts binds to loopback only.
    kl::preferences().setValue("engine-bind-address", "127.0.0.1");
    kl::preferences().setValue("engine-port", 16454);
    kl::preferences().setValue("engine-broadcast-address", "127.0.0.3");
    TestHost host;
    host.win.show();
    const TeardownGuard teardownGuard{host};
    kl::runApplication(&host);
    ASSERT_TRUE(kltest::waitFor([] { return kl::runningApplication() != nullptr; }));
    EXPECT_EQ(host.initCalls, QStringList{"initializeApp"});
    EXPECT_EQ(host.options.value("apiKey").toString().size(), 39);
    EXPECT_EQ(kl::Logs::minVerbosity(), kl::LogLevel::none);
    {
        // An error that escapes an event handler of the run reaches the guarded zone.
        std::string zoneSaw;
        auto previous = kl::setZoneHandler(
            [&zoneSaw](std::exception_ptr e, const std::string&) { zoneSaw = kl::errorText(e); });
        kl::engine::reportUncaughtError(std::make_exception_ptr(std::runtime_error("escaped")));
        kl::setZoneHandler(previous);
        EXPECT_EQ(zoneSaw, "escaped");
    }

    auto* app = kl::runningApplication();
    ASSERT_NE(app->rootItem(), nullptr);
    // The store helpers reach this run's sign-out, node registry, dialogs and node commands.
    EXPECT_TRUE(kl::StoreHelpers::hooks().legacyLogout);
    EXPECT_TRUE(kl::StoreHelpers::hooks().legacyShowPlayerState);
    EXPECT_TRUE(kl::StoreHelpers::hooks().showActionDialog);
    EXPECT_TRUE(kl::StoreHelpers::hooks().sendArtCommandBurst);
    EXPECT_EQ(app->navigator()->currentName(), "/");
    auto* stack = app->rootItem()->findChild<QQuickItem*>("navigatorStack");
    ASSERT_NE(stack, nullptr);

    // The logo animation loads and plays, then the signed-out user goes to the sign-in page.
    QQuickItem* logo = nullptr;
    ASSERT_TRUE(kltest::waitFor([&] {
        logo = app->rootItem()->findChild<QQuickItem*>("welcomeLogo");
        return logo && logo->property("status").toInt() == 2; // Ready
    })) << (logo ? logo->property("status").toInt() : -1);
    ASSERT_TRUE(kltest::waitFor([&] { return app->navigator()->currentName() == "login"; }, 10000));
    ASSERT_TRUE(kltest::waitFor([&] {
        auto* current = stack->property("currentItem").value<QQuickItem*>();
        return current && current->objectName() == "loginPage";
    }));
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    EXPECT_TRUE(app->gate()->enginesStarted());
    EXPECT_FALSE(app->state()->bubbleVisible());
    // The hidden bubble's button animation is not built on the start pages.
    auto* menuButton = app->rootItem()->findChild<QQuickItem*>("appMenuButton");
    ASSERT_NE(menuButton, nullptr);
    EXPECT_FALSE(menuButton->property("active").toBool());
    // Where the bubble shows, its button is built and stays built once the bubble hides.
    app->state()->setCurrentPage("home");
    ASSERT_TRUE(app->state()->bubbleVisible());
    ASSERT_TRUE(kltest::waitFor([&] {
        auto* item = menuButton->property("item").value<QObject*>();
        return item && item->property("status").toInt() == 2; // the animation is Ready
    }));
    app->state()->setCurrentPage("login");
    EXPECT_TRUE(menuButton->property("active").toBool());

    QImage shot = host.win.grabWindow();
    shot.save(QDir::current().filePath("kelvora_login.png"));
    // The style's capitals stop at the frame: every page's buttons and tabs read as worded.
    kltest::expectButtonsAsWorded(host.win);

    // The Material controls draw in the application's own face, as its dialogs do.
    auto* email = app->rootItem()->findChild<QQuickItem*>("emailField");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(QFontInfo(email->property("font").value<QFont>()).family(), kl::resolvedTextFamily());
    EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), kl::resolvedTextFamily());

    // A slide-left page enters from the right edge and leaves to the right when popped; a
    // slide-up page enters from the bottom.
    const QUrl somePage("qrc:/Pages/Help/OfflineModeHelp.qml");
    app->navigator()->push("patch-map", somePage, kl::RouteKind::slideLeft);
    QCoreApplication::processEvents();
    auto* entering = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(entering, nullptr);
    ASSERT_TRUE(kltest::waitFor([&] { return entering->x() > 0; }, 1000));
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    EXPECT_EQ(entering->x(), 0);
    EXPECT_EQ(app->state()->currentPage(), "patch-map");
    // The page meets the window's top edge: its title bar is drawn from the first row on, with
    // no strip of the page layer above it.
    EXPECT_EQ(entering->mapToScene({0, 0}).y(), 0);
    {
        const QImage page = host.win.grabWindow();
        page.save(QDir::current().filePath("kelvora_page_top.png"));
        for (int x : {200, 640, 1200})
            for (int y : {0, 8, 15})
                EXPECT_EQ(page.pixelColor(x, y), KLColors::greyListItem) << x << "," << y;
    }
    EXPECT_TRUE(entering->hasActiveFocus());
    app->navigator()->pop();
    ASSERT_TRUE(kltest::waitFor([&] { return entering->x() > 0; }, 1000));
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    EXPECT_EQ(app->state()->currentPage(), "login");
    // The page below has the keyboard again once the page above it has gone.
    EXPECT_TRUE(stack->property("currentItem").value<QQuickItem*>()->hasActiveFocus());
    app->navigator()->push("device-sync", somePage, kl::RouteKind::slideUp);
    QCoreApplication::processEvents();
    auto* rising = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(kltest::waitFor([&] { return rising->y() > 0; }, 1000));
    EXPECT_EQ(rising->x(), 0);
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    app->navigator()->pop();
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));

    // A page pushed while the page under it is still fading in (the news page over home just
    // after sign-in) leaves that page whole: once the top page has gone it is drawn in full.
    app->navigator()->push("home", somePage, kl::RouteKind::fade);
    QCoreApplication::processEvents();
    auto* fading = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_TRUE(kltest::waitFor([&] { return fading->opacity() > 0 && fading->opacity() < 1; }));
    app->navigator()->push("new-version-info", somePage, kl::RouteKind::slideUp);
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    app->navigator()->pop();
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    ASSERT_EQ(stack->property("currentItem").value<QQuickItem*>(), fading);
    EXPECT_TRUE(fading->isVisible());
    EXPECT_EQ(fading->opacity(), 1);
    app->navigator()->pop();
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    app->navigator()->push("device-sync", somePage, kl::RouteKind::slideUp);
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));

    EXPECT_NE(app->rootItem()->findChild<QQuickItem*>("dialogHost"), nullptr);

    // A page that cannot be built shows the error page text instead.
    app->navigator()->push("broken", QUrl("qrc:/Pages/NoSuchPage.qml"), kl::RouteKind::swipeable);
    QCoreApplication::processEvents();
    ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    auto* errorPage = stack->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(errorPage, nullptr);
    EXPECT_EQ(errorPage->objectName(), "errorPage");
    EXPECT_EQ(errorPage->property("text").toString(), kl::KelvoraState::errorPageText());
    app->navigator()->pop();

    // The menu is built when it first opens, follows the current page, and closes itself.
    auto* menuLoader = app->rootItem()->findChild<QQuickItem*>("mainMenuLoader");
    ASSERT_NE(menuLoader, nullptr);
    EXPECT_EQ(menuLoader->property("item").value<QQuickItem*>(), nullptr);
    app->state()->menu()->forward();
    auto* menu = menuLoader->property("item").value<QQuickItem*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->property("currentRoute").toString(), app->state()->currentPage());
    EXPECT_EQ(menu->property("animation").value<QObject*>(), app->state()->menu());
    ASSERT_TRUE(kltest::waitFor([&] { return app->state()->menu()->value() >= 1.0; }));
    {
        // The open menu's bubble is its close button: a light cross on the grey circle. The
        // bubble slides to its place with an animation of the scene graph (real time, not the
        // application's clock), so the grab is taken again until the slide has ended.
        const double bx = app->state()->bubbleMargin();
        QImage open;
        int light = 0;
        kltest::waitFor([&] {
            open = host.win.grabWindow();
            light = 0;
            for (int y = 16; y < 66; ++y)
                for (int x = int(bx); x < int(bx) + 50; ++x)
                    if (open.pixelColor(x, y).lightness() > 200) ++light;
            return light > 60;
        });
        open.save(QDir::current().filePath("kelvora_menu_open.png"));
        EXPECT_GT(light, 60) << "no cross drawn in the bubble";
    }
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(kltest::waitFor([&] { return app->state()->menu()->dismissed(); }));
    EXPECT_EQ(menuLoader->property("item").value<QQuickItem*>(), menu); // kept for next time

    // The menu bubble's centre once it has slid to its place (on the scene graph's clock).
    auto* bubbleItem = app->rootItem()->findChild<QQuickItem*>("appMenuBubble");
    ASSERT_NE(bubbleItem, nullptr);
    // It sits below the frame's top inset: none on a desktop window, raised by 16.
    EXPECT_EQ(bubbleItem->mapToScene({0, 0}).y(), 16);
    const auto bubbleAtRest = [&] {
        kltest::waitFor([&] { return bubbleItem->x() == app->state()->bubbleMargin(); }, 2000);
        EXPECT_EQ(bubbleItem->x(), app->state()->bubbleMargin());
        return bubbleItem->mapToScene({25, 25}).toPoint();
    };
    {
        // A page whose own dialog is up (it says so by `modalOpen`) keeps the menu closed: a
        // click on the bubble opens no menu over a dialog only its buttons may close.
        QTemporaryDir dir;
        QFile qml(dir.filePath("ModalPage.qml"));
        ASSERT_TRUE(qml.open(QIODevice::WriteOnly));
        qml.write("import QtQuick\nRectangle { objectName: \"modalPage\"; color: \"black\";"
                  " property bool modalOpen: true }\n");
        qml.close();
        app->navigator()->push("user-settings", QUrl::fromLocalFile(qml.fileName()),
                               kl::RouteKind::fade);
        ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
        auto* modal = stack->property("currentItem").value<QQuickItem*>();
        ASSERT_NE(modal, nullptr);
        ASSERT_EQ(modal->objectName(), "modalPage");
        const QPoint bubble = bubbleAtRest();
        QTest::mouseClick(&host.win, Qt::LeftButton, {}, bubble);
        QCoreApplication::processEvents();
        EXPECT_TRUE(app->state()->menu()->dismissed());
        modal->setProperty("modalOpen", false); // the dialog closed
        QTest::mouseClick(&host.win, Qt::LeftButton, {}, bubble);
        ASSERT_TRUE(kltest::waitFor([&] { return !app->state()->menu()->dismissed(); }));
        app->state()->closeMenu();
        ASSERT_TRUE(kltest::waitFor([&] { return app->state()->menu()->dismissed(); }));
        app->navigator()->pop();
        ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    }

    {
        // The session ends while a signed-in page's dialog and the overlay are up: the sign-in
        // page takes the whole stack, and the dialog and the overlay go with the pages.
        app->navigator()->push("home", somePage, kl::RouteKind::fade);
        kl::KLDialogs::showActionDialog(app->rootItem(), "Sync", KLColors::darkBlue,
                                        "You have 1 change saved remotely", "Sync Available");
        QObject overlay;
        kl::appOverlayNotifier().setValue(&overlay);
        auto* dialogs = kl::KLDialogHost::forContext(app->rootItem());
        ASSERT_NE(dialogs, nullptr);
        ASSERT_EQ(dialogs->openDialogs().size(), 1);
        kltest::expectButtonsAsWorded(host.win);
        // A click on the menu bubble while the dialog is up opens no menu over it.
        ASSERT_TRUE(app->state()->bubbleVisible());
        QTest::mouseClick(&host.win, Qt::LeftButton, {}, bubbleAtRest());
        QCoreApplication::processEvents();
        EXPECT_TRUE(app->state()->menu()->dismissed());
        EXPECT_EQ(dialogs->openDialogs().size(), 1);
        auto user = kl::appContainer().read(kl::currentUserIdProvider);
        user->setUserId("u1");
        user->setUserId("");
        EXPECT_TRUE(dialogs->openDialogs().isEmpty());
        EXPECT_FALSE(kl::appOverlayNotifier().hasValue());
        EXPECT_EQ(app->navigator()->routeNames(), QStringList{"login"});
        ASSERT_TRUE(kltest::waitFor([&] { return !stack->property("busy").toBool(); }));
    }

    ASSERT_TRUE(host.exitHandler);
    bool answered = false, exitAllowed = false;
    host.exitHandler([&](bool exit) {
        answered = true;
        exitAllowed = exit;
    });
    ASSERT_TRUE(kltest::waitFor([&] { return answered; }, 5000));
    EXPECT_TRUE(exitAllowed);
    ASSERT_TRUE(host.teardown);
    host.teardown();
    host.teardown = nullptr;
    EXPECT_EQ(kl::runningApplication(), nullptr);
    EXPECT_FALSE(kl::StoreHelpers::hooks().legacyShowPlayerState);
    kl::Logs::setMinVerbosity(level);
}

// What stops the start with the reason in the window, not a black window and a log line (nor a
// start on the built-in cloud addresses with the user's settings unread): a cloud address the
// https rule refuses (a plain-http address on the LAN in the [cloud] group), named with its
// setting and the file to change (the one given to scripts/run.sh --cloud-settings when the
// address came from there), and a preferences path that is a folder or a file that cannot be
// read, which is left as it was.
TEST(KelvoraApp, WhatStopsTheStartIsShownInTheWindow) {
    struct Case {
        const char* name;
        enum { refusedAddress, fromCloudSettings, folder, unreadableFile } kind;
        QStringList says; // "%p" stands for the preferences path, "%s" for the settings file
    } cases[] = {
        {"refused address", Case::refusedAddress, {"cloud/authUrl", "https", "%p"}},
        {"refused address from --cloud-settings",
         Case::fromCloudSettings,
         {"cloud/authUrl", "https", "Change or remove the setting in %s", "--cloud-settings"}},
        {"preferences path is a folder", Case::folder, {"%p is a folder", "Move it away"}},
        {"preferences file cannot be read",
         Case::unreadableFile,
         {"%p cannot be read", "Move it away"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Case::unreadableFile && ::geteuid() == 0) continue; // root reads it anyway
        QTemporaryDir dir;
        const QString prefsPath = dir.filePath("prefs.ini");
        const QString settingsFile = dir.filePath("cloud-settings.ini");
        const QByteArray unreadable = "[General]\nuserId=someone\n";
        switch (c.kind) {
        case Case::refusedAddress:
        case Case::fromCloudSettings:
            kl::setPreferencesPath(prefsPath);
            kl::preferences().setValue("cloud/authUrl", "http://192.168.1.20:9099/identitytoolkit");
            if (c.kind == Case::fromCloudSettings)
                qputenv("KELVORA_CLOUD_SETTINGS", settingsFile.toUtf8());
            break;
        case Case::folder:
            ASSERT_TRUE(QDir().mkpath(prefsPath));
            kl::setPreferencesPath(prefsPath);
            break;
        case Case::unreadableFile: {
            QFile f(prefsPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(unreadable);
            f.close();
            ASSERT_TRUE(f.setPermissions({}));
            kl::setPreferencesPath(prefsPath);
            break;
        }
        }
        {
            TestHost host;
            host.win.show();
            const TeardownGuard teardownGuard{host};
            kl::runApplication(&host);
            QQuickItem* error = nullptr;
            ASSERT_TRUE(kltest::waitFor([&] {
                error = host.win.contentItem()->findChild<QQuickItem*>("startupError");
                return error != nullptr;
            }));
            const QString text = error->property("text").toString();
            EXPECT_TRUE(text.startsWith("Kelvora cannot start.")) << text.toStdString();
            for (QString part : c.says) {
                part.replace("%p", prefsPath).replace("%s", settingsFile);
                EXPECT_TRUE(text.contains(part)) << text.toStdString();
            }
            EXPECT_TRUE(host.initCalls.isEmpty());
            EXPECT_EQ(kl::runningApplication(), nullptr);
            EXPECT_EQ(error->size(), host.win.contentItem()->size());
            if (c.kind == Case::refusedAddress) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.win));
                host.win.grabWindow().save(QDir::temp().filePath("kl_startup_error.png"));
            }
        }
        qunsetenv("KELVORA_CLOUD_SETTINGS");
        kl::preferences().sync();
        kl::setPreferencesPath(QString());
        // Nothing was written over what stands at the preferences path.
        if (c.kind == Case::folder) {
            EXPECT_TRUE(QFileInfo(prefsPath).isDir());
            EXPECT_TRUE(QDir(prefsPath).isEmpty());
        } else if (c.kind == Case::unreadableFile) {
            QFile f(prefsPath);
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), unreadable);
        }
    }
}
