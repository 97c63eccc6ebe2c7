#include "Controllers/Helpers/app_navigator.h"

#include <gtest/gtest.h>

namespace {
struct Recorder : kl::NavigatorObserver {
    QString current;
    void didPush(const kl::RouteInfo& r, const kl::RouteInfo*) override {
        if (r.isPageRoute()) current = r.name;
    }
    void didPop(const kl::RouteInfo&, const kl::RouteInfo* previous) override {
        if (previous && previous->isPageRoute()) current = previous->name;
    }
};
} // namespace

TEST(AppNavigator, RouteNamesThroughPushPopReplaceClearAndDialogs) {
    kl::AppNavigator nav;
    Recorder rec;
    nav.addObserver(&rec);
    nav.setFirstPage("splash", QUrl("qrc:/a.qml"));
    EXPECT_EQ(rec.current, "/"); // "splash" names no page
    nav.push("feedback", QUrl("qrc:/b.qml"), kl::RouteKind::swipeable);
    EXPECT_EQ(rec.current, "feedback");
    nav.pushDialog("dialog");
    EXPECT_EQ(rec.current, "feedback"); // a dialog is not a page route
    nav.pop();
    EXPECT_EQ(rec.current, "feedback");
    nav.replace("products", QUrl("qrc:/c.qml"), kl::RouteKind::swipeable);
    EXPECT_EQ(rec.current, "feedback"); // replacing does not move the tracker
    nav.pop();
    EXPECT_EQ(rec.current, "/");
    nav.clear("login", QUrl("qrc:/l.qml"), kl::RouteKind::fade);
    EXPECT_EQ(rec.current, "login");
    EXPECT_EQ(nav.routeNames(), QStringList{"login"});
    EXPECT_FALSE(nav.pop()); // the last route stays
    nav.removeObserver(&rec);
}
