#include "Controllers/Helpers/page_tracker.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QQmlEngine>

namespace kl {

void AppCurrentPage::setValue(const QString& value) {
    if (value == _value) return;
    _value = value;
    emit valueChanged(_value);
}

void AppOverlayNotifier::setValue(QObject* value) {
    if (value == _value.data()) return;
    if (_value) disconnect(_value, &QObject::destroyed, this, nullptr);
    _value = value;
    // A deleted overlay is no overlay.
    if (value) connect(value, &QObject::destroyed, this, [this] { emit valueChanged(); });
    emit valueChanged();
}

AppCurrentPage& appCurrentPage() {
    // Whole-run globals (also QML singleton instances), never deleted.
    static AppCurrentPage* page = new AppCurrentPage();
    return *page;
}

AppOverlayNotifier& appOverlayNotifier() {
    static AppOverlayNotifier* overlay = new AppOverlayNotifier();
    return *overlay;
}

void PageTracker::didPush(const RouteInfo& route, const RouteInfo*) {
    if (route.isPageRoute()) _currentPage.setValue(route.name);
}

void PageTracker::didPop(const RouteInfo&, const RouteInfo* previous) {
    if (previous && previous->isPageRoute()) _currentPage.setValue(previous->name);
}

void PageTracker::didReplace(const RouteInfo& route, const RouteInfo*) {
    if (route.isPageRoute()) _currentPage.setValue(route.name);
}

namespace {
void registerPageGlobals() {
    qmlRegisterSingletonInstance("Kelvora", 1, 0, "AppCurrentPage", &appCurrentPage());
    qmlRegisterSingletonInstance("Kelvora", 1, 0, "AppOverlay", &appOverlayNotifier());
}
} // namespace
KL_REGISTER_QML(registerPageGlobals)

} // namespace kl
