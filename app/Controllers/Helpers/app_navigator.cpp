#include "Controllers/Helpers/app_navigator.h"

#include <QPointer>
#include <QQmlEngine>
#include <algorithm>

namespace kl {

namespace {
QPointer<AppNavigator>& slot() {
    static QPointer<AppNavigator> n;
    return n;
}
} // namespace

AppNavigator::AppNavigator(QObject* parent) : QObject(parent) {
    if (!slot()) slot() = this;
}

AppNavigator* AppNavigator::instance() {
    return slot();
}

void AppNavigator::setInstance(AppNavigator* navigator) {
    slot() = navigator;
}

void AppNavigator::setFirstPage(const QString&, const QUrl& page) {
    // No page is registered under any name, so the initial route falls back to "/".
    Route r{{QStringLiteral("/"), RouteKind::none}, page, {}};
    _routes.clear();
    _routes.push_back(r);
    emit operation(QStringLiteral("clear"), page, None, {});
    emit routesChanged();
    notifyPush(_routes.back(), nullptr);
}

void AppNavigator::push(const QString& name, const QUrl& page, int kind,
                        const QVariantMap& properties) {
    Route r{{name, static_cast<RouteKind>(kind)}, page, properties};
    const Route previous = _routes.empty() ? Route{} : _routes.back();
    const bool hadPrevious = !_routes.empty();
    _routes.push_back(r);
    emit operation(QStringLiteral("push"), page, kind, properties);
    emit routesChanged();
    notifyPush(r, hadPrevious ? &previous : nullptr);
}

void AppNavigator::replace(const QString& name, const QUrl& page, int kind,
                           const QVariantMap& properties) {
    Route r{{name, static_cast<RouteKind>(kind)}, page, properties};
    const bool hadOld = !_routes.empty();
    const Route old = hadOld ? _routes.back() : Route{};
    if (_routes.empty())
        _routes.push_back(r);
    else
        _routes.back() = r;
    emit operation(QStringLiteral("replace"), page, kind, properties);
    emit routesChanged();
    // The page tracker follows a replacement too: the welcome and sign-in pages replace
    // themselves with "home", and the frame's bubble rules read the current page's name.
    const auto observers = _observers;
    for (auto* o : observers)
        o->didReplace(r.info, hadOld ? &old.info : nullptr);
}

void AppNavigator::clear(const QString& name, const QUrl& page, int kind,
                         const QVariantMap& properties) {
    Route r{{name, static_cast<RouteKind>(kind)}, page, properties};
    const Route previous = _routes.empty() ? Route{} : _routes.back();
    const bool hadPrevious = !_routes.empty();
    _routes.clear();
    _routes.push_back(r);
    emit operation(QStringLiteral("clear"), page, kind, properties);
    emit routesChanged();
    // A push that removes the others: observers see the push.
    notifyPush(r, hadPrevious ? &previous : nullptr);
}

bool AppNavigator::pop() {
    if (_routes.size() <= 1) return false;
    const Route popped = _routes.back();
    _routes.pop_back();
    if (popped.info.kind != RouteKind::dialog)
        emit operation(QStringLiteral("pop"), {}, static_cast<int>(popped.info.kind), {});
    emit routesChanged();
    notifyPop(popped, &_routes.back());
    return true;
}

void AppNavigator::popToFirst() {
    while (_routes.size() > 1) {
        const Route popped = _routes.back();
        _routes.pop_back();
        notifyPop(popped, &_routes.back());
    }
    emit operation(QStringLiteral("popToFirst"), {}, None, {});
    emit routesChanged();
}

void AppNavigator::pushDialog(const QString& name) {
    Route r{{name, RouteKind::dialog}, {}, {}};
    const Route previous = _routes.empty() ? Route{} : _routes.back();
    const bool hadPrevious = !_routes.empty();
    _routes.push_back(r);
    emit routesChanged();
    notifyPush(r, hadPrevious ? &previous : nullptr);
}

QStringList AppNavigator::routeNames() const {
    QStringList names;
    for (const auto& r : _routes)
        names << r.info.name;
    return names;
}

void AppNavigator::addObserver(NavigatorObserver* observer) {
    if (std::find(_observers.begin(), _observers.end(), observer) == _observers.end())
        _observers.push_back(observer);
}

void AppNavigator::removeObserver(NavigatorObserver* observer) {
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

void AppNavigator::notifyPush(const Route& r, const Route* previous) {
    const auto observers = _observers;
    for (auto* o : observers)
        o->didPush(r.info, previous ? &previous->info : nullptr);
}

void AppNavigator::notifyPop(const Route& r, const Route* previous) {
    const auto observers = _observers;
    for (auto* o : observers)
        o->didPop(r.info, previous ? &previous->info : nullptr);
}

void pushStatePage(const QString& route, const char* qml, QObject* state, RouteKind kind) {
    auto* nav = AppNavigator::instance();
    if (!nav) {
        delete state;
        return;
    }
    state->setParent(nav);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    nav->push(route, QUrl(QString::fromLatin1(qml)), kind,
              {{QStringLiteral("pageState"), QVariant::fromValue<QObject*>(state)}});
}

} // namespace kl
