#include "Controllers/Helpers/platform_channels.h"

#include <QPromise>
#include <memory>

namespace kl {
namespace {
engine::BinaryMessenger*& slot() {
    static engine::BinaryMessenger* m = nullptr;
    return m;
}
} // namespace

engine::BinaryMessenger* platformMessenger() {
    return slot();
}
void setPlatformMessenger(engine::BinaryMessenger* messenger) {
    slot() = messenger;
}

QString pluginChannel(const QString& plugin) {
    return QStringLiteral("plugins.kelvora/") + plugin;
}

QFuture<QVariant> invokePlatform(const QString& channel, const QString& method,
                                 const QVariant& arguments) {
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    auto future = promise->future();
    auto* m = platformMessenger();
    if (!m) {
        promise->setException(std::make_exception_ptr(
            PlatformError(QStringLiteral("no_engine"), QStringLiteral("No platform channels"))));
        promise->finish();
        return future;
    }
    m->invokeMethod(channel, method, arguments, [promise](const engine::MethodResult& r) {
        if (r.ok()) {
            promise->addResult(r.value);
        } else {
            const QString code = r.kind == engine::MethodResult::Kind::notImplemented
                                     ? QStringLiteral("not_implemented")
                                     : r.code;
            promise->setException(std::make_exception_ptr(PlatformError(code, r.message)));
        }
        promise->finish();
    });
    return future;
}

} // namespace kl
