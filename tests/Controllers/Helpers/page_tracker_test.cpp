#include "Controllers/Helpers/page_tracker.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using kl::RouteInfo;
using kl::RouteKind;

TEST(PageTracker, FollowsPagesButNotDialogs) {
    kl::AppCurrentPage page;
    kl::PageTracker tracker(page);
    QSignalSpy changed(&page, &kl::AppCurrentPage::valueChanged);
    EXPECT_EQ(page.value(), QString());

    const RouteInfo home{"/home", RouteKind::fade};
    const RouteInfo patches{"/patches", RouteKind::slideLeft};
    const RouteInfo dialog{"", RouteKind::dialog};
    const RouteInfo unnamed{"", RouteKind::slideUp};

    tracker.didPush(home, nullptr);
    EXPECT_EQ(page.value(), "/home");
    tracker.didPush(patches, &home);
    EXPECT_EQ(page.value(), "/patches");

    // A dialog over the page changes nothing, neither when shown nor when closed.
    tracker.didPush(dialog, &patches);
    EXPECT_EQ(page.value(), "/patches");
    tracker.didPop(dialog, &patches);
    EXPECT_EQ(page.value(), "/patches");

    // Popping a page reveals the one below.
    tracker.didPop(patches, &home);
    EXPECT_EQ(page.value(), "/home");

    // A page without a name counts as "".
    tracker.didPush(unnamed, &home);
    EXPECT_EQ(page.value(), "");
    tracker.didPop(unnamed, &home);
    EXPECT_EQ(page.value(), "/home");

    // A popped route with nothing below, or a dialog below, leaves the value.
    tracker.didPop(home, nullptr);
    EXPECT_EQ(page.value(), "/home");
    tracker.didPop(patches, &dialog);
    EXPECT_EQ(page.value(), "/home");

    EXPECT_EQ(changed.count(), 5); // only real changes: home, patches, home, "", home
}

TEST(PageTracker, DefaultsToTheProcessWideCurrentPage) {
    kl::PageTracker tracker;
    EXPECT_EQ(&tracker.currentPage(), &kl::appCurrentPage());
    const QString before = kl::appCurrentPage().value();
    tracker.didPush(RouteInfo{"/settings", RouteKind::fade}, nullptr);
    EXPECT_EQ(kl::appCurrentPage().value(), "/settings");
    kl::appCurrentPage().setValue(before);
}

TEST(AppOverlayNotifier, HoldsAnOptionalObjectAndForgetsADeletedOne) {
    kl::AppOverlayNotifier overlay;
    QSignalSpy changed(&overlay, &kl::AppOverlayNotifier::valueChanged);
    EXPECT_FALSE(overlay.hasValue());
    auto* item = new QObject();
    overlay.setValue(item);
    EXPECT_TRUE(overlay.hasValue());
    EXPECT_EQ(overlay.value(), item);
    delete item;
    EXPECT_FALSE(overlay.hasValue());
    EXPECT_EQ(overlay.value(), nullptr);
    EXPECT_EQ(changed.count(), 2);
    overlay.clear(); // already none: no signal
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
