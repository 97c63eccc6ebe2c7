#pragma once
// Message ports between the UI thread and the network worker.
//
// A MessagePort is the receiving end: messages sent to it (through any copy of its SendPort,
// from any thread) are queued under a lock and handed, in the order they were sent, to its
// handler on the thread of its context object. Many messages sent in a row cost one posted
// event. A closed port drops everything sent to it afterwards, and a message in flight is not
// handed over once the port is closed.

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kl {

using EngineMessage = QVariantList;

namespace detail {
struct PortState;
}

class SendPort {
public:
    SendPort() = default;
    // Returns false when the port is closed (or this handle is empty).
    bool send(EngineMessage message) const;
    bool isValid() const { return static_cast<bool>(_state); }
    bool isClosed() const;
    bool operator==(const SendPort& o) const { return _state == o._state; }

private:
    friend class MessagePort;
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
    void close();
    bool isClosed() const;

private:
    std::shared_ptr<detail::PortState> _state;
};

} // namespace kl

Q_DECLARE_METATYPE(kl::SendPort)
