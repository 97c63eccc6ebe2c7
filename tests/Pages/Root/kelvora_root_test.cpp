/*
 * Runs the root state and the auth gate without a window, checking what they report after taps,
 * page changes and sign-outs. Tests that animate create a ScopedVirtualClock first, tap, and
 * advance it by hand before they read the menu's value and what follows from it. The gate tests
 * build an AuthGate over a fresh ProviderContainer and reach it through the user id or through
 * onFirstFrame. The log sink, the verbosity and the engine starters outlive a test, so each test
 * that swaps one saves the old value and puts it back.
 */
#include "Pages/Root/kelvora_root.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/core/shell_providers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(KelvoraState, MenuGeometryAt700And1000Pixels) {
    kl::ScopedVirtualClock vc;
    kl::KelvoraState s;
    // In both rows the shift is half the distance (600 / 2 = 300, 500 / 2 = 250), but the distance
    // is no fixed share of the width: 0.6 of 1000, about 0.71 of 700.
    struct Case {
        double width, distance, shift;
    } cases[] = {{1000, 600, 300}, {700, 500, 250}};
    for (auto c : cases) {
        // Both passes share one state, and the first leaves the menu at 1.0; without this reset
        // the second tap would start from an open menu.
        s.menu()->setValue(0);
        s.setFrameWidth(c.width);
        EXPECT_DOUBLE_EQ(s.slideDistance(), c.distance);
        s.tapBubble(); // opens over 300 ms
        vc->advance(400ms);
        EXPECT_DOUBLE_EQ(s.menu()->value(), 1.0);
        EXPECT_DOUBLE_EQ(s.pageShift(), c.shift);
        EXPECT_DOUBLE_EQ(s.pageScale(), 0.85);
        EXPECT_FALSE(s.pageInteractive());
    }
}

TEST(KelvoraState, TapOnPageWhileOpeningClosesTheMenu) {
    kl::ScopedVirtualClock vc;
    kl::KelvoraState s;
    s.tapBubble();
    // A third of the 300 ms opening, so tapPage has to turn round a menu that is still moving.
    vc->advance(100ms);
    EXPECT_FALSE(s.pageInteractive());
    s.tapPage();
    vc->advance(400ms);
    EXPECT_TRUE(s.menu()->dismissed());
    EXPECT_TRUE(s.pageInteractive());
}

TEST(KelvoraState, BubbleVisibilityMarginAndBadge) {
    kl::ScopedVirtualClock vc;
    kl::KelvoraState s;
    for (const char* hidden : {"", "/", "login", "splash", "new-version-info"}) {
        s.setCurrentPage(hidden);
        EXPECT_FALSE(s.bubbleVisible()) << hidden;
    }
    s.setCurrentPage("home");
    EXPECT_TRUE(s.bubbleVisible());
    EXPECT_EQ(s.bubbleMargin(), 20);
    s.setCurrentPage("patches");
    EXPECT_EQ(s.bubbleMargin(), 50);

    // The count is set before going offline and stays 3, so only the connection decides between
    // the next two results.
    s.setPendingMutations(3);
    s.setOnline(false);
    EXPECT_FALSE(s.badgeVisible());
    s.setOnline(true);
    EXPECT_TRUE(s.badgeVisible());
    s.tapBubble();
    vc->advance(16ms); // the menu starts to open
    EXPECT_FALSE(s.badgeVisible());
}

TEST(KelvoraState, LockedBubbleOpensUnlockAndMenuStaysClosed) {
    kl::ScopedVirtualClock vc;
    kl::KelvoraState s;
    int unlockAsked = 0;
    s.setOnLockedInteraction([&] { ++unlockAsked; });
    s.setLocked(true);
    s.tapBubble();
    // Longer than an opening takes, so a menu that had wrongly begun to open would show here.
    vc->advance(400ms);
    EXPECT_EQ(unlockAsked, 1);
    EXPECT_TRUE(s.menu()->dismissed());
}

TEST(KelvoraState, PreferredOrientations) {
    EXPECT_EQ(kl::KelvoraState::preferredOrientations(599, 900).size(), 1);
    EXPECT_EQ(kl::KelvoraState::preferredOrientations(600, 900).size(), 3);
}

TEST(AuthGate, RedirectsOnUnexpectedLossButNotOnExpectedSignOut) {
    kl::ProviderContainer c;
    int redirects = 0;
    std::vector<kl::LogRecord> logs;
    auto prevSink = kl::Logs::setSink([&](const kl::LogRecord& r) { logs.push_back(r); });
    auto prevLevel = kl::Logs::minVerbosity();
    kl::Logs::setMinVerbosity(kl::LogLevel::info);

    kl::AuthGate gate(c, [&] { ++redirects; });
    auto user = c.read(kl::currentUserIdProvider);
    user->setUserId("u1");
    user->setUserId("");
    EXPECT_EQ(redirects, 1);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].message,
              QString::fromUtf8("Auth session invalidated — redirecting to sign-in"));
    EXPECT_EQ(logs[0].name, "AuthGate");

    user->setUserId("u2");
    // Raised before the id is cleared, because the gate looks at it when the user goes. The gate
    // also lowers it, so one flag covers one sign-out.
    kl::expectedSignOut() = true;
    user->setUserId("");
    EXPECT_EQ(redirects, 1);
    EXPECT_FALSE(kl::expectedSignOut());

    // The sink holds a reference to the local `logs`, so it must not stay installed after the test
    // returns.
    kl::Logs::setSink(prevSink);
    kl::Logs::setMinVerbosity(prevLevel);
}

TEST(AuthGate, StartsEnginesOnceInOrder) {
    kl::ProviderContainer c;
    std::vector<std::string> order;
    auto saved = kl::AuthGate::engineStarters();
    kl::AuthGate::engineStarters() = {[&](kl::ProviderContainer&) { order.push_back("artnet"); },
                                      [&](kl::ProviderContainer& pc) {
                                          order.push_back("ble");
                                          // Reading through the argument shows that the starter
                                          // gets the gate's own container: `c` contains the
                                          // provider afterwards.
                                          pc.read(kl::lockoutProvider);
                                      },
                                      [&](kl::ProviderContainer&) { order.push_back("midi"); }};
    kl::AuthGate gate(c, [] {});
    gate.onFirstFrame();
    // A second frame must add nothing, or `order` would hold six names.
    gate.onFirstFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"artnet", "ble", "midi"}));
    EXPECT_TRUE(c.contains(kl::lockoutProvider));
    kl::AuthGate::engineStarters() = saved;
}

TEST(AuthGate, AnEngineThatFailsToStartLeavesTheOthersRunning) {
    kl::ProviderContainer c;
    std::vector<std::string> order;
    std::vector<std::string> zone;
    auto previous = kl::setZoneHandler(
        [&](std::exception_ptr e, const std::string&) { zone.push_back(kl::errorText(e)); });
    auto saved = kl::AuthGate::engineStarters();
    // The failing starter comes first, so the two names recorded after it prove that the sequence
    // goes on.
    kl::AuthGate::engineStarters() = {
        [&](kl::ProviderContainer&) { throw std::runtime_error("no network worker"); },
        [&](kl::ProviderContainer&) { order.push_back("ble"); },
        [&](kl::ProviderContainer&) { order.push_back("midi"); }};
    kl::AuthGate gate(c, [] {});
    gate.onFirstFrame();
    kl::AuthGate::engineStarters() = saved;
    kl::setZoneHandler(previous);
    EXPECT_EQ(order, (std::vector<std::string>{"ble", "midi"}));
    EXPECT_EQ(zone, std::vector<std::string>{"no network worker"});
}
