// The main menu's state with fake services: entries online and offline, blackout, the save
// run's toasts and the last patch.
#include "Pages/Menu/main_menu.h"

#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"

#include <QMetaProperty>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class FakeRunner final : public kl::SaveRunner {
public:
    int pendingCount() const override { return pending; }
    bool running() const override { return promise.has_value(); }
    int processed() const override { return done; }
    int total() const override { return 4 + extra; }
    QFuture<kl::SaveRunResult> uploadAll() override {
        promise.emplace();
        promise->start();
        emit changed();
        return promise->future();
    }
    void finish(const kl::SaveRunResult& r) {
        promise->addResult(r);
        promise->finish();
        promise.reset();
        emit changed();
    }
    int pending = 0;
    int done = 1, extra = 0;
    std::optional<QPromise<kl::SaveRunResult>> promise;
};

struct MenuFixture : ::testing::Test {
    QTemporaryDir dir;
    FakeRunner runner;
    kl::StandInStartupSync sync;
    bool online = true;
    int closes = 0, blackouts = 0, popped = 0;
    QStringList pushed;
    QStringList routes{"home",          "single-patch", "patches",
                       "configuration", "products",     "offline-mode-help",
                       "user-settings", "help-faq",     "feedback"};
    kl::HomePreviews patches{.loading = false};

    void SetUp() override {
        kl::setPreferencesPath(dir.filePath("prefs.ini"));
        kl::toastMessenger().clear();
    }
    void TearDown() override {
        kl::toastMessenger().clear();
        kl::setPreferencesPath(QString());
    }
    kl::MainMenuServices services() {
        kl::MainMenuServices s;
        s.closeMenu = [this] { ++closes; };
        s.blackoutAll = [this] { ++blackouts; };
        s.saveRunner = [this] { return &runner; };
        s.startupSync = [this] { return &sync; };
        s.patches = [this] { return patches; };
        s.isOnline = [this] { return online; };
        s.routeExists = [this](const QString& r) { return routes.contains(r); };
        s.push = [this](const QString& r, int, const QVariantMap&) { pushed << r; };
        s.popToFirst = [this] { ++popped; };
        return s;
    }
    static QStringList titles(const kl::MainMenuState& m) {
        QStringList t;
        for (const auto& e : m.entries())
            t << e.toMap().value("title").toString();
        return t;
    }
};
} // namespace

TEST_F(MenuFixture, EntriesOnlineOfflineAndAbsentRoutes) {
    kl::MainMenuState menu(services());
    menu.start();
    EXPECT_EQ(titles(menu),
              (QStringList{"Home", "Last Patch", "Patches & Shows", "Configure", "Products"}));
    menu.connectionEvent(false);
    EXPECT_EQ(titles(menu), (QStringList{"Home", "Last Patch", "Patches & Shows", "Configure",
                                         "Kelvora is in offline mode"}));
    menu.connectionEvent(true); // products come back without reopening
    EXPECT_TRUE(titles(menu).contains("Products"));

    // A build without the later pages: only what can be reached.
    routes = {"home", "products", "offline-mode-help", "help-faq", "feedback"};
    EXPECT_EQ(titles(menu), (QStringList{"Home", "Products"}));
    QStringList row;
    for (const auto& b : menu.settingsRow())
        row << b.toMap().value("route").toString();
    EXPECT_EQ(row, (QStringList{"help-faq", "feedback"}));
}

TEST_F(MenuFixture, OpeningEntries) {
    kl::MainMenuState menu(services());
    menu.start();
    menu.setCurrentRoute("home");
    menu.openEntry("products");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(pushed, QStringList{"products"});
    menu.setCurrentRoute("products");
    menu.openEntry("products"); // the page on top: only closes
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(pushed.size(), 1);
    menu.openEntry("home");
    EXPECT_EQ(popped, 2);
    EXPECT_EQ(pushed.size(), 1);
    menu.openEntry("single-patch"); // no last patch: inert
    EXPECT_EQ(closes, 3);
    menu.setCurrentRoute("offline-mode-help");
    menu.openEntry("offline-mode-help"); // not even a close
    EXPECT_EQ(closes, 3);
}

TEST_F(MenuFixture, BlackoutLeavesTheMenuOpen) {
    kl::MainMenuState menu(services());
    menu.start();
    menu.setCurrentRoute("single-show");
    menu.blackout();
    EXPECT_EQ(blackouts, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(pushed.isEmpty());
}

TEST_F(MenuFixture, SaveRunShowsProgressThenClosesAndToasts) {
    kl::MainMenuState menu(services());
    menu.start();
    EXPECT_FALSE(menu.saveBlockVisible());
    runner.pending = 3;
    emit runner.changed();
    EXPECT_TRUE(menu.saveBlockVisible());
    menu.connectionEvent(false);
    EXPECT_FALSE(menu.saveBlockVisible()); // offline: hidden even with pending rows
    menu.connectionEvent(true);
    menu.save();
    EXPECT_TRUE(menu.saving());
    EXPECT_EQ(menu.savingText(), "Saving... (1/4)");
    EXPECT_DOUBLE_EQ(menu.progress(), 0.25);
    menu.save(); // the button is gone while saving
    runner.finish({.uploaded = 3, .failed = 2});
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(kl::toastMessenger().current());
    EXPECT_EQ(kl::toastMessenger().current()->text,
              "Some changes failed to save (2 failed, 3 saved). Check your internet connection "
              "and try again.");
    kl::toastMessenger().clear();
    menu.save();
    runner.finish({});
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(kl::toastMessenger().current()); // nothing to do: no toast
}

TEST_F(MenuFixture, LastPatchAfterStartupByItsCurrentName) {
    kl::preferences().setValue("last-patch-id", 5);
    patches.items = {{5, "Stage", 2, std::nullopt}};
    sync.setStartup(kl::StartupStatus::initializing);
    kl::MainMenuState menu(services());
    menu.start();
    EXPECT_FALSE(menu.lastPatch()); // start-up not complete yet
    sync.setStartup(kl::StartupStatus::complete);
    ASSERT_TRUE(menu.lastPatch());
    EXPECT_EQ(titles(menu)[1], "Stage");
    patches.items = {{5, "Stage B", 2, std::nullopt}};
    menu.menuOpening();
    EXPECT_EQ(titles(menu)[1], "Stage B");
    menu.setCurrentRoute("single-patch");
    EXPECT_TRUE(menu.entries()[1].toMap().value("underlined").toBool());
    menu.openEntry("single-patch");
    EXPECT_TRUE(pushed.isEmpty());
}

// A save of hundreds of rows lands them one after another; the save block is told of them at
// most once a frame (its last state a frame later at the latest), and the entries not at all.
// The run's start and end show at once.
TEST_F(MenuFixture, ASavesRowsRedrawTheSaveBlockAtMostOnceAFrame) {
    kl::ScopedVirtualClock vc;
    kl::MainMenuState menu(services());
    menu.start();
    const auto notifier = [&](const char* property) {
        const QMetaObject* mo = menu.metaObject();
        return mo->property(mo->indexOfProperty(property)).notifySignal();
    };
    QSignalSpy block(&menu, notifier("savingText"));
    QSignalSpy entries(&menu, notifier("entries"));
    runner.extra = 505;
    menu.save();
    EXPECT_EQ(block.count(), 1);
    block.clear();
    // 500 rows over 250 ms: a row every half a millisecond.
    for (int row = 2; row <= 501; ++row) {
        runner.done = row;
        emit runner.changed();
        vc->advance(std::chrono::microseconds(500));
    }
    EXPECT_LE(block.count(), 16); // 250 ms of frames of 16.7 ms, and the first row
    EXPECT_GE(block.count(), 14);
    EXPECT_EQ(entries.count(), 0);
    vc->advance(kl::MainMenuState::kProgressInterval);
    EXPECT_EQ(menu.savingText(), "Saving... (501/509)");
    const int shown = block.count();
    vc->advance(std::chrono::seconds(1)); // nothing more to tell
    EXPECT_EQ(block.count(), shown);
    runner.finish({.uploaded = 500});
    EXPECT_EQ(block.count(), shown + 1); // the end: at once
    EXPECT_FALSE(menu.saving());
}
