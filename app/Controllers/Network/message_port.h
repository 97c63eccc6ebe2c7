#pragma once
// Message ports between the UI thread and the network worker.
//
// A MessagePort is the receiving end: messages sent to it (through any copy of its SendPort,
// from any thread) are queued under a lock and handed, in the order they were sent, to its
// handler on the thread of its context object. Many messages sent in a row cost one posted
// event (or one wake-up through the port's PortWaker, when it has one). A closed port drops
// everything sent to it afterwards, and a message in flight is not handed over once the port
// is closed.
//
// A port that may be flooded (the network worker's events under a storm of datagrams) bounds
// what waits: sendLatest() puts a message in the place of the waiting one of the same key (the
// latest wins) and sendBounded() drops a message once the limit of such messages waits. A port
// with a drain slice hands over at most that many messages per turn of its thread's event loop,
// so the thread's timers and input run between slices.
//
// A port may let its sender's thread handle a message itself (the network worker's single-universe
// writes, so that a fader's datagram does not wait for the worker's wake-up): see
// MessagePort::handleOnSender() and SendPort::sendOrHandle(). Order holds: the sender handles
// a message only while nothing sent before it waits or is being handled, under the receiver's
// work lock.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kl {

using EngineMessage = QVariantList;

namespace detail {
struct PortState;
}

// Wakes a receiving thread whose own event loop hands a port's messages over (the network
// worker's dispatcher) in place of a posted event: wake() is called from the sending thread,
// outside the port's lock, once for each run of messages, and the receiving thread then calls
// MessagePort::drain(). Thread-safe.
class PortWaker {
public:
    virtual ~PortWaker() = default;
    virtual void wake() = 0;
};

// A command of a few integers (the network worker's write of one channel) that a sender's
// thread may hand to the receiver's command handler as it stands: no message is made, copied
// or decoded unless the command is left to the receiver (see SendPort::sendOrHandle).
struct PortCommand {
    int code = 0;
    std::array<int, 4> fields{};
};

class SendPort {
public:
    SendPort() = default;
    // Returns false when the port is closed (or this handle is empty).
    bool send(EngineMessage message) const;
    // A message that may be dropped: false (and nothing queued) when `limit` such messages
    // (sent without a key) already wait.
    bool sendBounded(EngineMessage message, std::size_t limit) const;
    // As sendBounded(), with a bound of its own over the keyed messages waiting, but a waiting
    // message sent with the same key is replaced in its place (the latest wins, the order of
    // first arrival holds); a replacement is never dropped.
    bool sendLatest(const std::string& key, EngineMessage message, std::size_t limit) const;
    // As send(), but the port's sender handler (see MessagePort::handleOnSender) may handle the
    // message on the calling thread instead: only when the receiver's work lock is free at once
    // and every message sent before has been handled. Never waits for the lock. False when the
    // port is closed.
    bool sendOrHandle(EngineMessage message) const;
    // The same for a command of a few integers, handed to the port's command handler (see
    // MessagePort::handleCommandsOnSender) on the calling thread under the same conditions;
    // only when it is left to the receiver is `toMessage` called for the message queued.
    bool sendOrHandle(const PortCommand& command,
                      EngineMessage (*toMessage)(const PortCommand&)) const;
    bool isValid() const { return static_cast<bool>(_state); }
    bool isClosed() const;
    bool operator==(const SendPort& o) const { return _state == o._state; }

private:
    friend class MessagePort;
    bool enqueue(EngineMessage&& message, const std::string* key, std::size_t limit) const;
    explicit SendPort(std::shared_ptr<detail::PortState> s) : _state(std::move(s)) {}
    std::shared_ptr<detail::PortState> _state;
};

class MessagePort {
public:
    using Handler = std::function<void(const EngineMessage&)>;
    // context: the object whose thread runs the handler. The port must be closed (or
    // destroyed) before the context goes away.
    MessagePort(QObject* context, Handler handler);
    ~MessagePort();
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    SendPort sendPort() const { return SendPort(_state); }
    // From now on senders wake the context's thread through waker, which must see to it that
    // drain() runs there; null goes back to posted events. Set it before the send port is
    // handed out, or a run already posted is handed over by its posted event as before.
    void wakeThrough(std::shared_ptr<PortWaker> waker);
    // At most `count` messages per hand-over (0: all that wait); what is left waits for the
    // next turn of the context's event loop.
    void setDrainSlice(std::size_t count);
    // Run on the context's thread before and after each hand-over of one or more messages (a
    // receiver that batches its work around a slice).
    void setDrainHooks(std::function<void()> before, std::function<void()> after);
    // What the receiver holds around all of its own work (its handler, its timers, its
    // notifiers), and a handler a sender's thread may run under it in place of the receiving
    // thread (sendOrHandle()); the handler answers false for a message it leaves to the
    // receiver, which is then queued as sent. The receiver closes the port under the same lock
    // before whatever the handler touches goes away. Set before the send port is handed out.
    using SenderHandler = std::function<bool(const EngineMessage&)>;
    void handleOnSender(std::shared_ptr<std::recursive_mutex> workLock, SenderHandler handler);
    // The handler of the commands sent as PortCommand, run under the same work lock; false
    // leaves the command to the receiver. Set with handleOnSender(), before the send port is
    // handed out.
    using CommandHandler = std::function<bool(const PortCommand&)>;
    void handleCommandsOnSender(CommandHandler handler);
    // Messages waiting, and droppable ones dropped since the port was made (any thread).
    std::size_t waiting() const;
    std::uint64_t dropped() const;
    // Hands the queued messages (up to the slice) to the handler now. The context's thread
    // only.
    void drain();
    void close();
    bool isClosed() const;

private:
    std::shared_ptr<detail::PortState> _state;
};

} // namespace kl

Q_DECLARE_METATYPE(kl::SendPort)
