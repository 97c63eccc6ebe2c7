#pragma once
// Small helpers for the host's plugins.
#include "kl_channels.h"

namespace kl::host {

// A handler that answers every call with a clear "not available" error: the plugin's
// platform service is not on this machine.
inline engine::MethodCallHandler notAvailableHandler(const QString& plugin) {
    return [plugin](const QString& method, const QVariant&, engine::MethodResultCallback reply) {
        reply(engine::MethodResult::error(
            QStringLiteral("not_available"),
            QStringLiteral("%1 is not available on this machine (%2)").arg(plugin, method)));
    };
}

inline void registerNotAvailable(KLPluginRegistrarRef registrar, const QStringList& channels) {
    auto* m = engine::registrarMessenger(registrar);
    if (!m) return;
    const QString name = engine::registrarName(registrar);
    for (const auto& c : channels) {
        m->setMethodCallHandler(c, notAvailableHandler(name));
        m->setStreamHandler(c + QStringLiteral("/events"),
                            {[name](const QVariant&, std::shared_ptr<engine::EventSink> sink) {
                                 sink->error(QStringLiteral("not_available"),
                                             QStringLiteral("%1 is not available").arg(name));
                                 sink->endOfStream();
                             },
                             nullptr});
    }
}

} // namespace kl::host
