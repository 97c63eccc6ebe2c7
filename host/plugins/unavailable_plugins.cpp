// Plugins whose platform services (the cloud SDK and Bluetooth hardware access) are not
// built into this host yet: they answer every call with "not available".

#include "../common/plugins.h"
#include "plugin_support.h"

#include <QVariantMap>

extern "C" {

void KLRegisterCloudFirestorePlugin(KLPluginRegistrarRef r) {
    kl::host::registerNotAvailable(r, {QStringLiteral("plugins.kelvora/cloud_firestore")});
}

void KLRegisterCloudAuthPlugin(KLPluginRegistrarRef r) {
    kl::host::registerNotAvailable(r, {QStringLiteral("plugins.kelvora/firebase_auth")});
}

void KLRegisterCloudStoragePlugin(KLPluginRegistrarRef r) {
    kl::host::registerNotAvailable(r, {QStringLiteral("plugins.kelvora/firebase_storage")});
}

void KLRegisterBluetoothPlugin(KLPluginRegistrarRef r) {
    kl::host::registerNotAvailable(r, {QStringLiteral("plugins.kelvora/bluetooth_le")});
}

// The cloud core keeps the options it was initialised with: the application cannot start
// without a successful initialisation, and holding the options needs no cloud service.
void KLRegisterCloudCorePlugin(KLPluginRegistrarRef r) {
    auto* m = kl::engine::registrarMessenger(r);
    if (!m) return;
    auto options = std::make_shared<QVariantMap>();
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/firebase_core"),
        [options](const QString& method, const QVariant& args,
                  kl::engine::MethodResultCallback reply) {
            if (method == QLatin1String("initializeApp")) {
                const QVariantMap map = args.toMap();
                if (map.value(QStringLiteral("apiKey")).toString().isEmpty()) {
                    reply(kl::engine::MethodResult::error(QStringLiteral("invalid-api-key"),
                                                          QStringLiteral("No API key was given")));
                    return;
                }
                *options = map;
                QVariantMap answer;
                answer[QStringLiteral("name")] = QStringLiteral("[DEFAULT]");
                reply(kl::engine::MethodResult::success(answer));
            } else if (method == QLatin1String("options")) {
                reply(kl::engine::MethodResult::success(*options));
            } else {
                reply(kl::engine::MethodResult::notImplemented(method));
            }
        });
}

} // extern "C"
