// The home page's state with fake services: the card blocks, the stored choice, the news, the
// first-run outcome, the what's-new check, the launch-sync prompt and the engine error dialog.
#include "Pages/Home/home_page.h"

#include "../../Views/qml_test_support.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Home/home_texts.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/repos/database_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/qt_wait.h"

using namespace std::chrono_literals;

namespace {
kl::HomePreview preview(int id, const QString& name, int day, int fixtures = 0) {
    return {id, name, fixtures, kl::DateTime::utc(2024, 5, day)};
}

struct HomeFixture : ::testing::Test {
    QTemporaryDir dir;
    kl::ScopedVirtualClock vc;
    kltest::QmlWindow window{QSize(1280, 720)};
    kl::HomePreviews patches{.loading = false}, shows{.loading = false}, panels{.loading = false};
    bool online = true;
    std::vector<std::pair<QString, QVariantMap>> pushed;
    int restarts = 0;
    bool homeOnTop = true;
    kl::ArtnetEngineError engineError;
    kl::StandInStartupSync sync;

    void SetUp() override {
        kl::setPreferencesPath(dir.filePath("prefs.ini"));
        kl::toastMessenger().clear();
        sync.setStartup(kl::StartupStatus::initializing);
    }
    void TearDown() override {
        kl::toastMessenger().clear();
        kl::setPreferencesPath(QString());
    }
    kl::HomeServices services() {
        kl::HomeServices s;
        s.patches = [this] { return patches; };
        s.shows = [this] { return shows; };
        s.panels = [this] { return panels; };
        s.isOnline = [this] { return online; };
        s.devMessage = [] {
            return QtFuture::makeReadyFuture(std::optional<QString>("Hi\\nthere"));
        };
        s.engineError = [this] { return &engineError; };
        s.restartEngine = [this] { ++restarts; };
        s.notificationsSilenced = [] {
            return QtFuture::makeReadyFuture(
                kl::preferences().value("silence-network-notifications", false).toBool());
        };
        s.startupSync = [this] { return &sync; };
        s.push = [this](const QString& r, int, const QVariantMap& p) { pushed.push_back({r, p}); };
        s.routeExists = [](const QString&) { return true; };
        s.homeOnTop = [this] { return homeOnTop; };
        return s;
    }
    static QStringList titles(const QVariantList& cards) {
        QStringList t;
        for (const auto& c : cards)
            t << c.toMap().value("title").toString();
        return t;
    }
};
} // namespace

TEST_F(HomeFixture, MissingChoiceStoresTheDefaultAndAnUnreadableOneIsRewritten) {
    kl::HomePageState page(services());
    EXPECT_FALSE(page.hasCards()); // the all-off record until the choice is read
    page.start();
    EXPECT_TRUE(page.hasCards());
    EXPECT_EQ(kl::preferences().value("homepage-prefs").toString(),
              kl::HomepagePreferences::defaultPreferences().preferencesToJsonString());

    kl::preferences().setValue("homepage-prefs", "{\"showShows\":\"yes\"}");
    page.loadPreferences();
    EXPECT_TRUE(page.preferences() == kl::HomepagePreferences::defaultPreferences());
    EXPECT_EQ(kl::preferences().value("homepage-prefs").toString(),
              kl::HomepagePreferences::defaultPreferences().preferencesToJsonString());
}

TEST_F(HomeFixture, AllOffChoiceShowsTheEmptyViewEvenOffline) {
    kl::preferences().setValue("homepage-prefs",
                               kl::HomepagePreferences::none().preferencesToJsonString());
    online = false;
    kl::HomePageState page(services());
    page.start();
    EXPECT_FALSE(page.hasCards());
}

TEST_F(HomeFixture, PatchCardsWideAndNarrow) {
    kl::HomePageState page(services());
    page.start();
    patches.items = {preview(1, "Old", 1, 1), preview(2, "New", 9, 4)};
    emit page.changed();
    EXPECT_EQ(titles(page.patchBlock()), (QStringList{"New", "Old", "See All"}));
    EXPECT_EQ(page.patchBlock()[0].toMap().value("subtitle").toString(), "4 fixtures");
    EXPECT_EQ(page.patchBlock()[1].toMap().value("subtitle").toString(), "1 fixtures");
    patches.items.pop_back();
    EXPECT_EQ(titles(page.patchBlock()), (QStringList{"Old", "See All"}));
    patches.items.clear();
    EXPECT_EQ(titles(page.patchBlock()), QStringList{"Start Here!"});

    page.setSize(800, 800); // square: narrow
    EXPECT_FALSE(page.wide());
    EXPECT_EQ(titles(page.patchBlock()), QStringList{"See All"});
    patches.items = {preview(1, "Old", 1), preview(2, "New", 9)};
    const auto single = page.patchBlock();
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].toMap().value("title").toString(), "Last Patch");
    EXPECT_EQ(single[0].toMap().value("subtitle").toString(), "New");
    patches = {.loading = false, .failed = true};
    EXPECT_EQ(titles(page.patchBlock()), QStringList{"Start Here!"});
}

TEST_F(HomeFixture, SpecificPanelAndLatestPanel) {
    auto prefs = kl::HomepagePreferences::defaultPreferences();
    prefs.showSpecificPanel = 7;
    kl::preferences().setValue("homepage-prefs", prefs.preferencesToJsonString());
    panels.items = {
        preview(3, "Cues", 2), {4, "Undated", 0, std::nullopt}, preview(7, "Pinned", 9)};
    online = true;
    kl::HomePageState page(services());
    page.start();
    QStringList second = titles(page.secondBlock());
    EXPECT_EQ(second, (QStringList{"Cues", "Pinned", "Device Config"}));
    // A specific id that matches nothing gives no specific card.
    panels.items = {preview(3, "Cues", 2)};
    EXPECT_EQ(titles(page.secondBlock()), (QStringList{"Cues", "Device Config"}));
    // Only the specific panel exists: only its card.
    panels.items = {preview(7, "Pinned", 9)};
    EXPECT_EQ(titles(page.secondBlock()), (QStringList{"Pinned", "Device Config"}));
    // Cards whose page this version lacks are disabled and say so.
    auto lacking = services();
    lacking.routeExists = [](const QString&) { return false; };
    kl::HomePageState bare(lacking);
    bare.start();
    const auto cards = bare.secondBlock();
    EXPECT_TRUE(page.secondBlock().last().toMap().value("reason").toString().isEmpty());
    EXPECT_FALSE(cards.last().toMap().value("enabled").toBool());
    EXPECT_EQ(cards.last().toMap().value("reason").toString(),
              "Device configuration is not available in this version yet.");
    EXPECT_EQ(cards.first().toMap().value("reason").toString(),
              "Cue panels are not available in this version yet.");
    page.connectionEvent(false);
    EXPECT_EQ(titles(page.secondBlock()).last(), "Kelvora is in Offline Mode");
    EXPECT_EQ(page.secondBlock().last().toMap().value("weight").toDouble(), 2.0);
}

TEST_F(HomeFixture, NewsOnlyOnlineAndClosingStoresTheChoice) {
    kl::HomePageState page(services());
    page.start();
    sync.setStartup(kl::StartupStatus::complete);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.newsText(), "Hi\nthere");
    EXPECT_TRUE(page.newsVisible());
    page.connectionEvent(false);
    EXPECT_FALSE(page.newsVisible());
    page.connectionEvent(true);
    page.closeNews();
    EXPECT_FALSE(page.newsVisible());
    EXPECT_TRUE(
        kl::preferences().value("homepage-prefs").toString().contains("\"showDevMessage\":false"));
}

TEST_F(HomeFixture, FirstRunCompleteOpensWhatsNewOnceAndStartsTheCheck) {
    kl::HomePageState page(services());
    page.start();
    EXPECT_TRUE(pushed.empty());
    sync.setStartup(kl::StartupStatus::complete);
    sync.setStartup(kl::StartupStatus::complete);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].first, "new-version-info");
    EXPECT_TRUE(kl::preferences().value("ver_12_info_shown").toBool());
    EXPECT_EQ(sync.launchChecks, 1);
    EXPECT_TRUE(page.startupHandled());

    kl::HomePageState again(services());
    again.start();
    EXPECT_EQ(pushed.size(), 1u); // the key is set now
}

TEST_F(HomeFixture, FailedFirstRunToastsOnlyOnline) {
    kl::HomePageState page(services());
    page.start();
    sync.setStartup(kl::StartupStatus::failed, "User record not found on server");
    ASSERT_TRUE(kl::toastMessenger().current());
    EXPECT_EQ(kl::toastMessenger().current()->text, kl::HomePageState::syncFailedToast);
    EXPECT_EQ(kl::toastMessenger().current()->color, kl::KLColors::red);
    kl::toastMessenger().clear();
    online = false;
    sync.setStartup(kl::StartupStatus::failed, "offline");
    EXPECT_FALSE(kl::toastMessenger().current());
}

TEST_F(HomeFixture, LaunchPromptSyncsAndACoveredPageDropsIt) {
    kl::HomePageState page(services());
    page.setDialogContext(window.host);
    page.start();
    kl::SyncReport report;
    report.remoteChangeCount = 2;
    report.displayBreakdown = {{"Patches", 2}};
    auto pending = std::make_shared<QPromise<bool>>();
    sync.onSyncNow = [pending](std::optional<kl::ConflictChoice>) {
        pending->start();
        return pending->future();
    };
    sync.setLaunch(kl::LaunchPromptStatus::promptReady, report);
    auto* prompt = window.host->top();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title(), "Sync Available");
    EXPECT_EQ(prompt->message(), kl::launchSyncMessage(report));
    prompt->pressAction();
    kltest::settle();
    auto* progress = window.host->top();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->title(), "Syncing");
    pending->addResult(true);
    pending->finish();
    kltest::settle();
    EXPECT_TRUE(window.host->openDialogs().isEmpty());
    ASSERT_TRUE(kl::toastMessenger().current());
    EXPECT_EQ(kl::toastMessenger().current()->text, "Sync complete.");

    // A prompt while another page covers the home page: dropped, the state goes quiet.
    homeOnTop = false;
    sync.setLaunch(kl::LaunchPromptStatus::idle);
    sync.setLaunch(kl::LaunchPromptStatus::promptReady, report);
    EXPECT_TRUE(window.host->openDialogs().isEmpty());
    EXPECT_EQ(sync.launchStatus(), kl::LaunchPromptStatus::quiet);
}

// The page goes while its sync runs (the session ended and the stack was replaced): the
// progress dialog, which cannot be closed by hand, still goes when the sync ends.
TEST_F(HomeFixture, SyncEndingAfterThePageIsGoneStillClosesTheProgressDialog) {
    auto page = std::make_unique<kl::HomePageState>(services());
    page->setDialogContext(window.host);
    page->start();
    kl::SyncReport report;
    report.remoteChangeCount = 1;
    auto pending = std::make_shared<QPromise<bool>>();
    sync.onSyncNow = [pending](std::optional<kl::ConflictChoice>) {
        pending->start();
        return pending->future();
    };
    sync.setLaunch(kl::LaunchPromptStatus::promptReady, report);
    ASSERT_NE(window.host->top(), nullptr);
    window.host->top()->pressAction();
    kltest::settle();
    ASSERT_NE(window.host->top(), nullptr);
    ASSERT_EQ(window.host->top()->title(), "Syncing");
    page.reset();
    pending->addResult(false);
    pending->finish();
    kltest::settle();
    EXPECT_TRUE(window.host->openDialogs().isEmpty());
    ASSERT_TRUE(kl::toastMessenger().current());
    EXPECT_EQ(kl::toastMessenger().current()->text, "Sync failed. Try again from the menu.");
}

TEST_F(HomeFixture, EngineErrorDialogRetriesAndCanBeSilenced) {
    kl::HomePageState page(services());
    page.setDialogContext(window.host);
    page.start();
    engineError.set(QString("Unable to restart Art-Net (port in use)"));
    kltest::settle();
    auto* dialog = window.host->top();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), "Art-Net Error");
    EXPECT_EQ(dialog->closeLabel(), "OK");
    EXPECT_EQ(dialog->actionLabel(), "Retry");
    EXPECT_EQ(dialog->message(), "Unable to restart Art-Net (port in use)");
    dialog->pressAction();
    kltest::settle();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(window.host->openDialogs().isEmpty());

    kl::preferences().setValue("silence-network-notifications", true);
    engineError.set(QString("<b>again</b>"));
    kltest::settle();
    EXPECT_TRUE(window.host->openDialogs().isEmpty());
}

// The engine's first error may come before or after the home page starts listening: either
// order shows the same one dialog, and an error reported again while it is open adds none.
TEST_F(HomeFixture, EngineErrorShowsWhicheverStartedFirst) {
    for (const bool errorFirst : {true, false}) {
        SCOPED_TRACE(errorFirst ? "error before the page" : "page before the error");
        engineError.set(std::nullopt);
        kl::HomePageState page(services());
        page.setDialogContext(window.host);
        if (errorFirst) engineError.set(kl::ArtnetEngine::kWifiErrorText);
        page.start();
        if (!errorFirst) engineError.set(kl::ArtnetEngine::kWifiErrorText);
        kltest::settle();
        // A failed self-heal clears and reports the error again: still one dialog.
        engineError.set(std::nullopt);
        engineError.set(kl::ArtnetEngine::kWifiErrorText);
        kltest::settle();
        ASSERT_EQ(window.host->openDialogs().size(), 1);
        EXPECT_EQ(window.host->top()->title(), "Art-Net Error");
        EXPECT_EQ(window.host->top()->message(), kl::ArtnetEngine::kWifiErrorText);
        window.host->top()->pressClose();
        kltest::settle();
    }
}

TEST_F(HomeFixture, NewSignupRequestsTheTourOnce) {
    kl::preferences().setValue("is_new_signup", true);
    kl::HomePageState page(services());
    int requests = 0;
    QObject::connect(&page, &kl::HomePageState::onboardingRequested, [&] { ++requests; });
    page.start();
    kltest::settle();
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(kl::preferences().value("is_new_signup").toBool());
    kl::HomePageState next(services());
    QObject::connect(&next, &kl::HomePageState::onboardingRequested, [&] { ++requests; });
    next.start();
    kltest::settle();
    EXPECT_EQ(requests, 1);
}

TEST_F(HomeFixture, AShowCardPlaysTheShowUntilTheTimelinePageExists) {
    struct Case {
        QStringList routes;
        QString route; // the card's route; empty: disabled
    };
    for (const Case& c : {Case{{"single-show", "play-show"}, "single-show"},
                          Case{{"play-show"}, "play-show"}, Case{{}, ""}}) {
        auto s = services();
        s.routeExists = [c](const QString& r) { return c.routes.contains(r); };
        int kind = -1;
        s.push = [&](const QString& r, int k, const QVariantMap& p) {
            pushed.push_back({r, p});
            kind = k;
        };
        pushed.clear();
        kl::HomePageState page(std::move(s));
        page.start();
        shows.items = {preview(7, "Friday", 0, 3)};
        emit page.changed();
        QVariantMap card;
        for (const auto& v : page.thirdBlock())
            if (v.toMap().value("kind") == "show") card = v.toMap();
        ASSERT_FALSE(card.isEmpty());
        EXPECT_EQ(card.value("enabled").toBool(), !c.route.isEmpty());
        page.openCard(card);
        if (c.route.isEmpty()) {
            EXPECT_TRUE(pushed.empty());
            continue;
        }
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0].first, c.route);
        if (c.route == "play-show") {
            const QVariantMap show = pushed[0].second.value("show").toMap();
            EXPECT_EQ(show.value("id").toLongLong(), 7);
            EXPECT_EQ(show.value("name").toString(), "Friday");
            EXPECT_EQ(kind, int(kl::AppNavigator::SlideLeft));
        } else {
            EXPECT_EQ(pushed[0].second.value("showId").toLongLong(), 7);
        }
    }
}

// The patch cards count the fixtures that point at each patch in the local database.
TEST(HomePreviewServices, APatchCardCountsTheFixturesStoredInIt) {
    kltest::RepoDb db;
    kl::appContainer().overrideValue(kl::sqlCacheProvider,
                                     std::shared_ptr<kl::SqlCache>(&db.c(), [](kl::SqlCache*) {}));
    const auto stage = db.patch("Main Stage");
    const auto empty = db.patch("Empty");
    db.fixture(stage, "A");
    db.fixture(stage, "B");
    {
        kl::HomeServices s = kl::defaultHomeServices();
        auto countOf = [&](std::int64_t id) {
            for (const auto& item : s.patches().items)
                if (item.id == id) return item.fixtureCount;
            return -1;
        };
        EXPECT_TRUE(kltest::waitFor([&] { return countOf(stage) == 2 && countOf(empty) == 0; }))
            << countOf(stage) << " " << countOf(empty);
        db.fixture(empty, "C");
        EXPECT_TRUE(kltest::waitFor([&] { return countOf(empty) == 1; }));
    }
    kl::resetAppContainer();
}
