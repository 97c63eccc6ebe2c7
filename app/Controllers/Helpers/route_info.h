#pragma once
// What a navigator observer learns of a route: its name and whether it is a page route
// (full-screen page) rather than a dialog or sheet.

#include <QString>

namespace kl {

enum class RouteKind { none, fade, slideUp, slideLeft, swipeable, dialog };

struct RouteInfo {
    QString name; // empty when the route has no name
    RouteKind kind = RouteKind::none;
    bool isPageRoute() const { return kind != RouteKind::dialog; }
};

// Observer of the application's navigator (the page tracker is one).
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    // route: the route pushed; previous: the route below it, or null.
    virtual void didPush(const RouteInfo& route, const RouteInfo* previous) = 0;
    // route: the route popped; previous: the route now revealed, or null.
    virtual void didPop(const RouteInfo& route, const RouteInfo* previous) = 0;
    // route: the route put in place of old (null when the navigator was empty).
    virtual void didReplace(const RouteInfo& route, const RouteInfo* old) {
        (void)route;
        (void)old;
    }
};

} // namespace kl
