#pragma once
// The application's one navigator (what other code reaches as appNavigatorKey). There is no
// table of routes: the page that opens another names the route, picks its kind and gives the
// page's QML file. QML's StackView in the root frame carries out each operation with the
// transition of the route's kind.
//
//   kl::AppNavigator::instance()->push("feedback", QUrl("qrc:/Pages/Help/FeedbackPage.qml"),
//                                      kl::RouteKind::swipeable);
//   kl::AppNavigator::instance()->clear("login", loginUrl, kl::RouteKind::fade);
//
// Route kinds: fade (opacity 0 to 1), slideUp (from one page height below), slideLeft (from
// one page width to the right), swipeable (standard transition; closes on a swipe that starts
// at the left edge), dialog (not a page route: the page tracker ignores it).

#include "Controllers/Helpers/route_info.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <vector>

namespace kl {

class AppNavigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList routeNames READ routeNames NOTIFY routesChanged)
    Q_PROPERTY(int depth READ depth NOTIFY routesChanged)
public:
    enum Kind { None = 0, Fade, SlideUp, SlideLeft, Swipeable, Dialog };
    Q_ENUM(Kind)

    struct Route {
        RouteInfo info;
        QUrl page;
        QVariantMap properties;
    };

    explicit AppNavigator(QObject* parent = nullptr);
    static AppNavigator* instance();
    // Tests install their own navigator (null restores none).
    static void setInstance(AppNavigator* navigator);

    // The first page, under the initial route name. A name no page is registered under
    // (the application asks for "splash") falls back to "/".
    void setFirstPage(const QString& initialRouteName, const QUrl& page);

    Q_INVOKABLE void push(const QString& name, const QUrl& page, int kind,
                          const QVariantMap& properties = {});
    Q_INVOKABLE void replace(const QString& name, const QUrl& page, int kind,
                             const QVariantMap& properties = {});
    // Pushes the page and removes every other route.
    Q_INVOKABLE void clear(const QString& name, const QUrl& page, int kind,
                           const QVariantMap& properties = {});
    Q_INVOKABLE bool pop();
    Q_INVOKABLE void popToFirst();
    // Dialogs and sheets are routes too, but not page routes.
    Q_INVOKABLE void pushDialog(const QString& name = {});

    void push(const QString& name, const QUrl& page, RouteKind kind, const QVariantMap& p = {}) {
        push(name, page, static_cast<int>(kind), p);
    }
    void replace(const QString& name, const QUrl& page, RouteKind kind, const QVariantMap& p = {}) {
        replace(name, page, static_cast<int>(kind), p);
    }
    void clear(const QString& name, const QUrl& page, RouteKind kind, const QVariantMap& p = {}) {
        clear(name, page, static_cast<int>(kind), p);
    }

    QStringList routeNames() const;
    int depth() const { return static_cast<int>(_routes.size()); }
    const std::vector<Route>& routes() const { return _routes; }
    QString currentName() const { return _routes.empty() ? QString() : _routes.back().info.name; }

    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

signals:
    void routesChanged();
    // What the view must do: "push", "replace", "clear", "pop", "popToFirst".
    void operation(const QString& op, const QUrl& page, int kind, const QVariantMap& properties);

private:
    void notifyPush(const Route& r, const Route* previous);
    void notifyPop(const Route& r, const Route* previous);
    std::vector<Route> _routes;
    std::vector<NavigatorObserver*> _observers;
};

// Pushes a page whose state is a C++ object, handed to it as its "pageState". The navigator
// holds the state until the page adopts it (for good if it never does); with no navigator
// the state is deleted.
void pushStatePage(const QString& route, const char* qml, QObject* state, RouteKind kind);

} // namespace kl
