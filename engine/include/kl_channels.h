#pragma once
// Message channels between the application library and the host's plugins, and the host
// interface the engine hands to the application library's entry point.
//
// Method channels: a call (method name and arguments) answered once with a result, an error
// or "not implemented". Event channels: a stream of events (and errors) after listen(),
// until cancel(). Messages are QVariants copied across, so each side owns its copy. Calls and
// answers are delivered asynchronously on the engine's thread, never re-entrantly.
//
// Plugin side (in kelvora):
//   auto* m = kl::engine::registrarMessenger(registrar);
//   m->setMethodCallHandler("connectivity", [](const QString& method, const QVariant& args,
//                                             kl::engine::MethodResultCallback reply) {...});
// App side (in app):
//   messenger->invokeMethod("connectivity", "check", {}, [](const MethodResult& r) {...});

#include "kl_engine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace kl::engine {

struct KL_ENGINE_EXPORT MethodResult {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::success;
    QVariant value;   // success
    QString code;     // error
    QString message;  // error / not implemented
    QVariant details; // error

    static MethodResult success(QVariant v = {}) {
        return {Kind::success, std::move(v), {}, {}, {}};
    }
    static MethodResult error(QString code, QString message, QVariant details = {}) {
        return {Kind::error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResult notImplemented(QString message) {
        return {Kind::notImplemented, {}, {}, std::move(message), {}};
    }
    bool ok() const { return kind == Kind::success; }
};

using MethodResultCallback = std::function<void(const MethodResult&)>;
using MethodCallHandler =
    std::function<void(const QString& method, const QVariant& arguments, MethodResultCallback)>;

// What a stream handler uses to send events to its listener.
class KL_ENGINE_EXPORT EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(const QVariant& event) = 0;
    virtual void error(const QString& code, const QString& message) = 0;
    virtual void endOfStream() = 0;
    // False once the listener has cancelled: a handler that keeps sinks drops it then.
    virtual bool active() const { return true; }
};

struct StreamHandler {
    std::function<void(const QVariant& arguments, std::shared_ptr<EventSink> sink)> onListen;
    std::function<void(const QVariant& arguments)> onCancel;
};

struct StreamListener {
    std::function<void(const QVariant& event)> onEvent;
    std::function<void(const QString& code, const QString& message)> onError;
    std::function<void()> onDone;
};

class KL_ENGINE_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject* parent = nullptr);
    ~BinaryMessenger() override;

    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);
    bool hasMethodCallHandler(const QString& channel) const;
    // Delivers the call on the next turn of the event loop; the reply arrives likewise. A
    // channel without a handler answers notImplemented.
    void invokeMethod(const QString& channel, const QString& method, const QVariant& arguments,
                      MethodResultCallback reply);

    void setStreamHandler(const QString& channel, StreamHandler handler);
    // Returns a subscription id for cancel(). A channel without a handler ends at once with
    // an error.
    int listen(const QString& channel, const QVariant& arguments, StreamListener listener);
    void cancel(int subscription);

private:
    struct Subscription;
    std::map<QString, MethodCallHandler> _methods;
    std::map<QString, StreamHandler> _streams;
    std::map<int, std::shared_ptr<Subscription>> _subscriptions;
    int _nextSubscription = 1;
};

// The host interface the application library's entry point receives.
class KL_ENGINE_EXPORT AppHost {
public:
    virtual ~AppHost() = default;
    virtual QQmlEngine* qmlEngine() = 0;
    virtual QQuickWindow* window() = 0;
    virtual BinaryMessenger* messenger() = 0;
    virtual QStringList arguments() const = 0;
    virtual QString assetsPath() const = 0;
    // The engine asks this when the user closes the main window; the handler calls respond
    // with true to let the window close (it may do so later, asynchronously).
    using ExitRequestHandler = std::function<void(std::function<void(bool exit)> respond)>;
    virtual void setExitRequestHandler(ExitRequestHandler handler) = 0;
    // Called once when the engine ends, before its QML engine and window go, so the
    // application can release what lives in them.
    virtual void setTeardownHandler(std::function<void()> handler) = 0;
};

// The application library exports this (default name "kl_app_main"); 0 means started.
using AppEntryPoint = int (*)(AppHost* host);

// The messenger behind a plugin registrar.
KL_ENGINE_EXPORT BinaryMessenger* registrarMessenger(KLPluginRegistrarRef registrar);
KL_ENGINE_EXPORT QString registrarName(KLPluginRegistrarRef registrar);
// Names of the plugins whose registrars were asked for, in order (tests and diagnostics).
KL_ENGINE_EXPORT QStringList requestedPluginNames(KLEngineRef engine);
// The engine's messenger and QML engine (tests that drive the view from C++).
KL_ENGINE_EXPORT BinaryMessenger* engineMessenger(KLEngineRef engine);
KL_ENGINE_EXPORT QQuickWindow* engineWindow(KLEngineRef engine);

} // namespace kl::engine
