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

namespace {
// One call's promise. A reply dropped without an answer (the engine went while the call was
// pending, as a token refresh is when the window closes) settles the call with an error. Left
// to itself, Qt 6.4 cancels a promise destroyed unfinished, and an onFailed continuation on
// such a future reads the result that is not there and crashes the process.
struct PendingCall {
    QPromise<QVariant> promise;
    PendingCall() { promise.start(); }
    ~PendingCall() {
        if (promise.future().isFinished()) return;
        fail(QStringLiteral("no_answer"),
             QStringLiteral("The platform call ended without an answer"));
    }
    void fail(const QString& code, const QString& message) {
        promise.setException(std::make_exception_ptr(PlatformError(code, message)));
        promise.finish();
    }
};
} // namespace

QFuture<QVariant> invokePlatform(const QString& channel, const QString& method,
                                 const QVariant& arguments) {
    auto call = std::make_shared<PendingCall>();
    auto future = call->promise.future();
    auto* m = platformMessenger();
    if (!m) {
        call->fail(QStringLiteral("no_engine"), QStringLiteral("No platform channels"));
        return future;
    }
    m->invokeMethod(channel, method, arguments, [call](const engine::MethodResult& r) {
        if (r.ok()) {
            call->promise.addResult(r.value);
            call->promise.finish();
        } else {
            call->fail(r.kind == engine::MethodResult::Kind::notImplemented
                           ? QStringLiteral("not_implemented")
                           : r.code,
                       r.message);
        }
    });
    return future;
}

} // namespace kl
