#include "Controllers/Network/message_port.h"

#include <QMetaObject>

namespace kl {

namespace detail {
struct PortState : std::enable_shared_from_this<PortState> {
    std::mutex mutex;
    std::vector<EngineMessage> queue;
    bool scheduled = false;
    bool closed = false;
    QPointer<QObject> context;
    std::shared_ptr<PortWaker> waker; // under the mutex
    MessagePort::Handler handler;     // touched on the receiving thread only

    bool isClosed() {
        std::lock_guard lock(mutex);
        return closed;
    }

    void drain() {
        std::vector<EngineMessage> batch;
        {
            std::lock_guard lock(mutex);
            scheduled = false;
            if (closed) {
                queue.clear();
                return;
            }
            batch.swap(queue);
        }
        auto keep = shared_from_this(); // the handler may close or drop the port
        for (const auto& message : batch) {
            if (isClosed()) return;
            if (handler) handler(message);
        }
    }
};
} // namespace detail

bool SendPort::send(EngineMessage message) const {
    if (!_state) return false;
    bool post = false;
    QObject* context = nullptr;
    std::shared_ptr<PortWaker> waker;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->closed || !_state->context) return false;
        _state->queue.push_back(std::move(message));
        if (!_state->scheduled) {
            _state->scheduled = true;
            post = true;
            context = _state->context.data();
            waker = _state->waker;
        }
    }
    if (post && waker) {
        // The receiving thread's loop drains the port itself: no event to allocate and post.
        waker->wake();
    } else if (post) {
        std::weak_ptr<detail::PortState> weak = _state;
        QMetaObject::invokeMethod(
            context,
            [weak] {
                if (auto s = weak.lock()) s->drain();
            },
            Qt::QueuedConnection);
    }
    return true;
}

bool SendPort::isClosed() const {
    return !_state || _state->isClosed();
}

MessagePort::MessagePort(QObject* context, Handler handler)
    : _state(std::make_shared<detail::PortState>()) {
    _state->context = context;
    _state->handler = std::move(handler);
}

MessagePort::~MessagePort() {
    close();
}

void MessagePort::wakeThrough(std::shared_ptr<PortWaker> waker) {
    std::lock_guard lock(_state->mutex);
    _state->waker = std::move(waker);
}

void MessagePort::drain() {
    _state->drain();
}

void MessagePort::close() {
    std::lock_guard lock(_state->mutex);
    _state->closed = true;
    _state->queue.clear();
}

bool MessagePort::isClosed() const {
    return _state->isClosed();
}

} // namespace kl
