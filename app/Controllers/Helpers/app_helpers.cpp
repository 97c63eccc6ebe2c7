#include "Controllers/Helpers/app_helpers.h"

#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Controllers/Helpers/text_helpers.h"

#include <QQmlEngine>

namespace kl {

QString AppHelpers::millisecondsToNiceString(qint64 ms) const {
    return zazezevuMillisecondsToNiceString(ms);
}

QString AppHelpers::removeZeros(const QString& text) const {
    return zazezevuRemoveZeros(text);
}

void AppHelpers::toast(const QString& text, const QColor& color, int durationMs,
                       bool override) const {
    toastMessenger().show(text, color, durationMs, override);
}

bool AppHelpers::isShowFileIsPlaying(QObject* context, const QString& mac) const {
    return StoreHelpers::isShowFileIsPlaying(context, mac);
}

bool AppHelpers::checkIfShowFileIsPlaying(QObject* context, const QString& mac,
                                          const QColor& color) const {
    return StoreHelpers::checkIfShowFileIsPlaying(context, mac, color);
}

// ---- QML registration ----

namespace {
void registerAppHelpersTypes() {
    qmlRegisterType<ToastNotifier>("Kelvora", 1, 0, "ToastNotifier");
    qmlRegisterSingletonInstance("Kelvora", 1, 0, "Toast", &toastMessenger());
    qmlRegisterSingletonType<AppHelpers>(
        "Kelvora", 1, 0, "AppHelpers",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AppHelpers(); });
    qmlRegisterType<CustomAnimatedListModel>("Kelvora", 1, 0, "CustomAnimatedListModel");
}
} // namespace
KL_REGISTER_QML(registerAppHelpersTypes)

} // namespace kl
