#include "Controllers/Helpers/help_controller.h"

#include "Pages/Home/home_ports.h"
#include "Views/Decorations/kl_colors.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(HelpController, StepsInOrderAndHowTheWalkthroughEnds) {
    kl::HelpController help;
    int finished = 0;
    help.showHelp("device-list", 0,
                  {.alwaysShowClose = true, .firstTime = false, .onFinish = [&] { ++finished; }});
    QStringList titles;
    while (help.open()) {
        titles << help.title();
        help.goForward();
    }
    EXPECT_EQ(titles, (QStringList{"Device List", "Finding Network Devices",
                                   "Finding Bluetooth Devices", "Device Actions", "RDM",
                                   "Add a Device", "Broadcasting DMX", "Universe Routing"}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(help.dialogColor(), kl::KLColors::orange);

    // Back from the first frame ends without onFinish; the close button runs it.
    help.showHelp("patch-list", 0, {.firstTime = false, .onFinish = [&] { ++finished; }});
    EXPECT_TRUE(help.showClose());
    help.jumpTo(2);
    EXPECT_EQ(help.title(), "Inside a Patch");
    EXPECT_TRUE(help.fromRight());
    help.jumpTo(0);
    EXPECT_FALSE(help.fromRight());
    help.goBack();
    EXPECT_FALSE(help.open());
    EXPECT_EQ(finished, 1);
    help.showHelp("show-file-list", 0, {.onFinish = [&] { ++finished; }});
    EXPECT_FALSE(help.showClose()); // first time: leave by "Got it!"
    help.showHelp("live-recording-saving", 0, {});
    EXPECT_TRUE(help.isFirst() && help.isLast());
    EXPECT_EQ(help.frameCount(), 1);

    const auto frame =
        kl::HelpFrame::fromMap(kl::helpFrames("live-recording-miniconsole")[1].toMap());
    EXPECT_EQ(frame.frameType, "forced-walkthrough");
    EXPECT_EQ(frame.highlightKey, "1");
    EXPECT_EQ(frame.dismissible, false);
    EXPECT_EQ(frame.offset->bottom(), 200);
}

TEST(HomeOnboarding, MovesWithTheMenuAndEnds) {
    kl::ScopedVirtualClock vc;
    int opens = 0, closes = 0;
    bool open = false;
    auto& shell = kl::homeShell();
    shell.openMenu = [&] {
        ++opens;
        open = true;
    };
    shell.closeMenu = [&] {
        ++closes;
        open = false;
    };
    shell.menuFullyOpen = [&] { return open; };
    kl::HomeOnboardingOverlayState tour;
    int dismissed = 0;
    QObject::connect(&tour, &kl::HomeOnboardingOverlayState::dismissed, [&] { ++dismissed; });
    EXPECT_EQ(tour.progressText(), "1 / 7");
    EXPECT_EQ(tour.title(), "Welcome to Kelvora!");
    EXPECT_EQ(tour.color(), kl::KLColors::darkPurple);

    tour.navigateTo(1); // text to highlight: hidden while the menu opens
    EXPECT_TRUE(tour.hidden());
    EXPECT_EQ(opens, 1);
    vc->advance(349ms);
    EXPECT_EQ(tour.currentIndex(), 0);
    vc->advance(1ms);
    EXPECT_FALSE(tour.hidden());
    EXPECT_EQ(tour.currentIndex(), 1);
    EXPECT_EQ(tour.highlightItem(), "patches-and-shows");
    tour.navigateTo(2); // highlight to highlight: at once
    EXPECT_EQ(tour.highlightItem(), "configure");
    tour.navigateTo(5);
    tour.navigateTo(6);
    vc->advance(350ms);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(tour.isLast());
    EXPECT_EQ(tour.progressText(), "7 / 7");
    tour.navigateTo(7); // past the end: nothing
    EXPECT_EQ(tour.currentIndex(), 6);
    tour.dismiss(); // from a text step the menu stays as it is
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dismissed, 1);

    kl::HomeOnboardingOverlayState again;
    again.navigateTo(1);
    vc->advance(350ms);
    again.dismiss(); // from a highlight step the menu closes
    EXPECT_EQ(closes, 2);
    shell = kl::HomeShell{};
}

// Steps that frame a menu entry whose page this build lacks are left out, and the closing
// words name only entries that are there.
TEST(HomeOnboarding, SkipsTheStepsOfEntriesThatAreNotThere) {
    kl::ScopedVirtualClock vc;
    struct Case {
        QStringList routes;
        QStringList titles;
        bool mentionsConfigure;
    };
    const QString welcome = "Welcome to Kelvora!", patches = "Patches & Shows",
                  configure = "Configure", products = "Products", blackout = "Blackout",
                  settings = "Settings, FAQ & Feedback", done = "You're all set!";
    const Case cases[] = {
        {{"patches", "configuration", "products", "user-settings"},
         {welcome, patches, configure, products, blackout, settings, done},
         true},
        {{"patches", "products", "help-faq", "feedback"},
         {welcome, patches, products, blackout, done},
         false},
        {{}, {welcome, blackout, done}, false},
    };
    for (const auto& c : cases) {
        kl::homeShell().pageUrl = [routes = c.routes](const QString& r) {
            return routes.contains(r) ? QUrl("qrc:/x.qml") : QUrl();
        };
        kl::HomeOnboardingOverlayState tour;
        EXPECT_EQ(tour.stepCount(), c.titles.size()) << c.routes.join(',').toStdString();
        QStringList seen{tour.title()};
        for (int i = 1; i < tour.stepCount(); ++i) {
            tour.navigateTo(i);
            vc->advance(350ms);
            seen << tour.title();
        }
        EXPECT_EQ(seen, c.titles);
        EXPECT_EQ(tour.body().contains("Configure"), c.mentionsConfigure);
    }
    kl::homeShell() = kl::HomeShell{};
}

// The walkthroughs are data: the shipped file holds every set with its frames, and a faulty
// file is refused with the place of its first fault rather than showing an empty dialog.
TEST(HelpContent, TheShippedSetsReadAndFaultyFilesAreRefused) {
    const std::pair<const char*, int> sets[] = {
        {"patch-list", 4},
        {"device-list", 8},
        {"home-onboarding", 7},
        {"show-file-list", 3},
        {"live-recording", 3},
        {"live-recording-miniconsole", 6},
        {"live-recording-saving", 1},
        {"show-queue-override-help", 7},
        {"queue-playback-fader-help", 10},
    };
    for (const auto& [name, count] : sets)
        EXPECT_EQ(kl::helpFrames(name).size(), count) << name;
    const auto last = kl::HelpFrame::fromMap(kl::helpFrames("home-onboarding").back().toMap());
    EXPECT_EQ(last.title, "You're all set!");
    EXPECT_EQ(last.body, "That's the essentials. A good first step is heading to Configure to "
                         "connect a device, or Patches & Shows to start building.\n\nYou can "
                         "revisit help anytime via the help icons throughout the app.");
    const auto forced =
        kl::HelpFrame::fromMap(kl::helpFrames("live-recording-miniconsole")[1].toMap());
    EXPECT_EQ(forced.highlightKey, "1");
    EXPECT_EQ(forced.dismissible, false);
    EXPECT_EQ(forced.offset, QMarginsF(0, 0, 0, 200));

    const char* faulty[] = {
        "",
        "[]",
        R"({"s": []})",
        R"({"s": [{"title": "T", "body": "B"}]})",
        R"({"s": [{"frameType": "text", "body": "B"}]})",
        R"({"s": [{"frameType": "text", "title": "T", "body": 3}]})",
        R"({"s": [{"frameType": "text", "title": "T", "body": "B", "dismissible": "no"}]})",
        R"({"s": [{"frameType": "text", "title": "T", "body": "B", "offset": {"top": 1}}]})",
        R"({"s": [{"frameType": "text", "title": "T", "body": "B", "highlightElementIndex": 1.5}]})",
        R"({"s": [{"frameType": "text", "title": "T", "body": "B", "colour": "red"}]})",
    };
    for (const char* text : faulty)
        EXPECT_THROW(kl::parseHelpContent(text), std::runtime_error) << text;
    const QVariantMap one = kl::parseHelpContent(
        R"({"s": [{"frameType": "highlight", "title": "T", "body": "B", "highlightElementIndex": 2,
                   "offset": {"left": 0, "top": 100, "right": 0, "bottom": 0}}]})");
    const auto f = kl::HelpFrame::fromMap(one["s"].toMap()["frames"].toList()[0].toMap());
    EXPECT_EQ(f.highlightElementIndex, 2);
    EXPECT_EQ(f.offset, QMarginsF(0, 100, 0, 0));
}
