#include "kl_channels.h"

#include <QMetaObject>
#include <QPointer>

namespace kl::engine {

namespace {
class QueuedSink final : public EventSink {
public:
    QueuedSink(QPointer<BinaryMessenger> owner, StreamListener listener,
               std::shared_ptr<bool> alive)
        : _owner(std::move(owner)), _listener(std::move(listener)), _alive(std::move(alive)) {}

    void success(const QVariant& event) override {
        post([l = _listener, event] {
            if (l.onEvent) l.onEvent(event);
        });
    }
    void error(const QString& code, const QString& message) override {
        post([l = _listener, code, message] {
            if (l.onError) l.onError(code, message);
        });
    }
    void endOfStream() override {
        post([l = _listener] {
            if (l.onDone) l.onDone();
        });
    }
    bool active() const override { return _owner && *_alive; }

private:
    void post(std::function<void()> fn) {
        if (!_owner) return;
        QMetaObject::invokeMethod(
            _owner.data(),
            [alive = _alive, fn = std::move(fn)] {
                if (*alive) fn();
            },
            Qt::QueuedConnection);
    }
    QPointer<BinaryMessenger> _owner;
    StreamListener _listener;
    std::shared_ptr<bool> _alive;
};
} // namespace

struct BinaryMessenger::Subscription {
    QString channel;
    QVariant arguments;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() {
    for (auto& [id, s] : _subscriptions)
        *s->alive = false;
}

void BinaryMessenger::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    if (handler)
        _methods[channel] = std::move(handler);
    else
        _methods.erase(channel);
}

bool BinaryMessenger::hasMethodCallHandler(const QString& channel) const {
    return _methods.count(channel) != 0;
}

void BinaryMessenger::invokeMethod(const QString& channel, const QString& method,
                                   const QVariant& arguments, MethodResultCallback reply) {
    QPointer<BinaryMessenger> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, channel, method, arguments, reply = std::move(reply)] {
            if (!self) return;
            auto deliver = [self, reply](const MethodResult& r) {
                if (!reply || !self) return;
                QMetaObject::invokeMethod(
                    self.data(), [reply, r] { reply(r); }, Qt::QueuedConnection);
            };
            auto it = self->_methods.find(channel);
            if (it == self->_methods.end()) {
                deliver(MethodResult::notImplemented(
                    QStringLiteral("No implementation found for method %1 on channel %2")
                        .arg(method, channel)));
                return;
            }
            // Answer at most once, whatever the handler does.
            auto answered = std::make_shared<bool>(false);
            auto once = [answered, deliver](const MethodResult& r) {
                if (*answered) return;
                *answered = true;
                deliver(r);
            };
            try {
                it->second(method, arguments, once);
            } catch (const std::exception& e) {
                once(MethodResult::error(QStringLiteral("error"), QString::fromUtf8(e.what())));
            } catch (...) {
                once(MethodResult::error(QStringLiteral("error"), QStringLiteral("unknown error")));
            }
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::setStreamHandler(const QString& channel, StreamHandler handler) {
    if (handler.onListen)
        _streams[channel] = std::move(handler);
    else
        _streams.erase(channel);
}

int BinaryMessenger::listen(const QString& channel, const QVariant& arguments,
                            StreamListener listener) {
    const int id = _nextSubscription++;
    auto sub = std::make_shared<Subscription>();
    sub->channel = channel;
    sub->arguments = arguments;
    _subscriptions[id] = sub;
    auto sink = std::make_shared<QueuedSink>(QPointer<BinaryMessenger>(this), listener, sub->alive);
    QPointer<BinaryMessenger> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, channel, arguments, sink, alive = sub->alive] {
            if (!self || !*alive) return;
            auto it = self->_streams.find(channel);
            if (it == self->_streams.end()) {
                sink->error(QStringLiteral("not_implemented"),
                            QStringLiteral("No stream handler on channel %1").arg(channel));
                sink->endOfStream();
                return;
            }
            it->second.onListen(arguments, sink);
        },
        Qt::QueuedConnection);
    return id;
}

void BinaryMessenger::cancel(int subscription) {
    auto it = _subscriptions.find(subscription);
    if (it == _subscriptions.end()) return;
    auto sub = it->second;
    _subscriptions.erase(it);
    *sub->alive = false;
    auto s = _streams.find(sub->channel);
    if (s != _streams.end() && s->second.onCancel) s->second.onCancel(sub->arguments);
}

} // namespace kl::engine
