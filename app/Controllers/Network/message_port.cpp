#include "Controllers/Network/message_port.h"

#include <QMetaObject>
#include <deque>
#include <unordered_map>

namespace kl {

namespace detail {
struct PortState : std::enable_shared_from_this<PortState> {
    struct Slot {
        EngineMessage message;
        std::string key; // a sendLatest() message's key
        bool droppable = false;
        bool keyed = false;
    };

    std::mutex mutex;
    std::deque<Slot> queue;
    std::uint64_t head = 0; // the number of the message at the front of the queue
    // The number of the waiting message of each key (sendLatest).
    std::unordered_map<std::string, std::uint64_t> keyed;
    // Droppable messages waiting, with a key and without: each kind has its own bound, so
    // that a flood of the one never crowds out the other.
    std::size_t keyedWaiting = 0, boundedWaiting = 0;
    std::uint64_t dropped = 0;
    std::size_t slice = 0;
    bool scheduled = false;
    bool closed = false;
    QPointer<QObject> context;
    std::shared_ptr<PortWaker> waker; // under the mutex
    MessagePort::Handler handler;     // touched on the receiving thread only
    std::function<void()> before, after;
    // Messages queued and not yet handled (or dropped by a close): while any is, a sender
    // never handles one itself, so the order of sending holds.
    std::uint64_t unhandled = 0;                                       // under the mutex
    std::shared_ptr<std::recursive_mutex> workLock;                    // under the mutex
    std::shared_ptr<const MessagePort::SenderHandler> senderHandler;   // under the mutex
    std::shared_ptr<const MessagePort::CommandHandler> commandHandler; // under the mutex
    // A command handler and its work lock were given before the send port was handed out;
    // never changed after, so a sender reads it (and workLock) without the lock.
    bool commandsOnSender = false;

    bool isClosed() {
        std::lock_guard lock(mutex);
        return closed;
    }

    void clearQueue() {
        unhandled -= queue.size();
        queue.clear();
        keyed.clear();
        keyedWaiting = boundedWaiting = 0;
    }

    // Outside the lock: one hand-over for the receiving thread.
    void schedule(QObject* target, const std::shared_ptr<PortWaker>& through) {
        if (through) {
            // The receiving thread's loop drains the port itself: no event to allocate and post.
            through->wake();
            return;
        }
        if (!target) return;
        std::weak_ptr<PortState> weak = shared_from_this();
        QMetaObject::invokeMethod(
            target,
            [weak] {
                if (auto s = weak.lock()) s->drain();
            },
            Qt::QueuedConnection);
    }

    void drain() {
        std::vector<EngineMessage> batch;
        bool more = false;
        QObject* target = nullptr;
        std::shared_ptr<PortWaker> through;
        {
            std::lock_guard lock(mutex);
            scheduled = false;
            if (closed) {
                clearQueue();
                return;
            }
            const std::size_t n = slice ? std::min(slice, queue.size()) : queue.size();
            batch.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                Slot& s = queue.front();
                if (s.keyed) {
                    auto it = keyed.find(s.key);
                    if (it != keyed.end() && it->second == head) keyed.erase(it);
                }
                if (s.droppable) --(s.keyed ? keyedWaiting : boundedWaiting);
                batch.push_back(std::move(s.message));
                queue.pop_front();
                ++head;
            }
            if (!queue.empty()) {
                // The rest waits for the next turn of the loop: timers and input run first.
                scheduled = more = true;
                target = context.data();
                through = waker;
            }
        }
        auto keep = shared_from_this(); // the handler may close or drop the port
        if (!batch.empty()) {
            if (before) before();
            for (const auto& message : batch) {
                if (!isClosed() && handler) handler(message);
                std::lock_guard lock(mutex);
                --unhandled;
            }
            if (after) after();
        }
        if (more) schedule(target, through);
    }
};
} // namespace detail

bool SendPort::enqueue(EngineMessage&& message, const std::string* key, std::size_t limit) const {
    if (!_state) return false;
    auto& st = *_state;
    QObject* context = nullptr;
    std::shared_ptr<PortWaker> waker;
    {
        std::lock_guard lock(st.mutex);
        if (st.closed || !st.context) return false;
        if (key) {
            auto it = st.keyed.find(*key);
            if (it != st.keyed.end()) {
                // Still waiting: the newer message takes its place; no hand-over to ask for.
                st.queue[std::size_t(it->second - st.head)].message = std::move(message);
                return true;
            }
        }
        const bool droppable = key || limit > 0;
        std::size_t& waiting = key ? st.keyedWaiting : st.boundedWaiting;
        if (droppable && waiting >= limit) {
            ++st.dropped;
            return false;
        }
        detail::PortState::Slot slot{std::move(message), key ? *key : std::string(), droppable,
                                     key != nullptr};
        if (key) st.keyed.emplace(*key, st.head + st.queue.size());
        st.queue.push_back(std::move(slot));
        ++st.unhandled;
        if (droppable) ++waiting;
        if (st.scheduled) return true;
        st.scheduled = true;
        context = st.context.data();
        waker = st.waker;
    }
    _state->schedule(context, waker);
    return true;
}

bool SendPort::send(EngineMessage message) const {
    return enqueue(std::move(message), nullptr, 0);
}

bool SendPort::sendBounded(EngineMessage message, std::size_t limit) const {
    // A limit of 0 would make the message undroppable; nothing may wait then.
    if (limit == 0) {
        if (_state) {
            std::lock_guard lock(_state->mutex);
            ++_state->dropped;
        }
        return false;
    }
    return enqueue(std::move(message), nullptr, limit);
}

bool SendPort::sendLatest(const std::string& key, EngineMessage message, std::size_t limit) const {
    return enqueue(std::move(message), &key, limit);
}

bool SendPort::sendOrHandle(EngineMessage message) const {
    if (!_state) return false;
    auto& st = *_state;
    std::shared_ptr<std::recursive_mutex> workLock;
    {
        std::lock_guard lock(st.mutex);
        if (st.closed || !st.context) return false;
        if (st.unhandled == 0) workLock = st.workLock;
    }
    if (workLock) {
        std::unique_lock work(*workLock, std::try_to_lock);
        if (work.owns_lock()) {
            std::shared_ptr<const MessagePort::SenderHandler> handler;
            {
                // Checked again under the work lock: the receiver closes under it, and a
                // message it took off the queue counts until it has been handled.
                std::lock_guard lock(st.mutex);
                if (st.closed) return false;
                if (st.unhandled == 0) handler = st.senderHandler;
            }
            if (handler && (*handler)(message)) return true;
        }
    }
    return enqueue(std::move(message), nullptr, 0);
}

bool SendPort::sendOrHandle(const PortCommand& command,
                            EngineMessage (*toMessage)(const PortCommand&)) const {
    if (!_state) return false;
    auto& st = *_state;
    if (st.commandsOnSender) {
        std::unique_lock work(*st.workLock, std::try_to_lock);
        if (work.owns_lock()) {
            // One look under the port's lock, with the work lock held: the receiver closes
            // under it, and a message it took off the queue counts until it has been handled.
            const MessagePort::CommandHandler* handler = nullptr;
            std::shared_ptr<const MessagePort::CommandHandler> keep;
            {
                std::lock_guard lock(st.mutex);
                if (st.closed || !st.context) return false;
                if (st.unhandled == 0 && st.commandHandler) {
                    keep = st.commandHandler;
                    handler = keep.get();
                }
            }
            if (handler && (*handler)(command)) return true;
        }
    }
    return enqueue(toMessage(command), nullptr, 0);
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

void MessagePort::setDrainSlice(std::size_t count) {
    std::lock_guard lock(_state->mutex);
    _state->slice = count;
}

void MessagePort::setDrainHooks(std::function<void()> before, std::function<void()> after) {
    _state->before = std::move(before);
    _state->after = std::move(after);
}

void MessagePort::handleOnSender(std::shared_ptr<std::recursive_mutex> workLock,
                                 SenderHandler handler) {
    std::lock_guard lock(_state->mutex);
    _state->workLock = std::move(workLock);
    _state->senderHandler =
        handler ? std::make_shared<const SenderHandler>(std::move(handler)) : nullptr;
}

void MessagePort::handleCommandsOnSender(CommandHandler handler) {
    std::lock_guard lock(_state->mutex);
    _state->commandHandler =
        handler ? std::make_shared<const CommandHandler>(std::move(handler)) : nullptr;
    _state->commandsOnSender = _state->commandHandler && _state->workLock;
}

std::size_t MessagePort::waiting() const {
    std::lock_guard lock(_state->mutex);
    return _state->queue.size();
}

std::uint64_t MessagePort::dropped() const {
    std::lock_guard lock(_state->mutex);
    return _state->dropped;
}

void MessagePort::drain() {
    _state->drain();
}

void MessagePort::close() {
    std::shared_ptr<const SenderHandler> gone; // released outside the lock
    std::shared_ptr<const CommandHandler> goneCommands;
    std::lock_guard lock(_state->mutex);
    _state->closed = true;
    _state->clearQueue();
    gone = std::move(_state->senderHandler);
    goneCommands = std::move(_state->commandHandler);
}

bool MessagePort::isClosed() const {
    return _state->isClosed();
}

} // namespace kl
