#pragma once
// The keypad consoles' small event-driven state holders (each named with BLoC behind): a
// holder has one current value from the start, takes events of its family, handles them one
// at a time in the order added, after the adding code has returned (a queued call on the
// holder's thread), and publishes the value each handler computes. A value equal to the
// current one is dropped, except where the family says every value is new (the channel
// selection, the command-line record). An event added after close() is refused with
// std::logic_error and the value stays as it was.
//
//   ActiveChannelsBLoC selection;
//   selection.add(AddActiveChannelsBLoCEvent{{7}});
//   // ... after the event loop has run: selection.state()[7] == true
//
// Their handlers are the shared rules of console_rules.h, which both consoles apply at once,
// in key order (the same values as queuing them here); these holders serve pages that keep
// such a value of their own (the node configuration page's "miniconsoleAltOption" in a
// MiniconsoleBoolBLoC).
// UI thread only.

#include "Controllers/LiveControl/console_rules.h"

#include <QObject>
#include <deque>
#include <functional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace kl {

class EventHolderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool closed() const { return _closed; }
    void close() { _closed = true; }

signals:
    void changed();

protected:
    void refuseIfClosed() const {
        if (_closed) throw std::logic_error("Cannot add new events after calling close");
    }
    bool _closed = false;
};

// State, the event family (a std::variant), and the handler: (state, event) -> new state or
// none. With everyValueIsNew, an equal value is published too.
template <class State, class Event, bool everyValueIsNew = false>
class EventHolder : public EventHolderBase {
public:
    using Handler = std::function<std::optional<State>(const State&, const Event&)>;
    EventHolder(State initial, Handler handler)
        : _state(std::move(initial)), _handler(std::move(handler)) {}

    const State& state() const { return _state; }
    void add(Event event) {
        refuseIfClosed();
        _pending.push_back(std::move(event));
        if (_pending.size() == 1)
            QMetaObject::invokeMethod(
                this, [this] { drain(); }, Qt::QueuedConnection);
    }

private:
    void drain() {
        while (!_pending.empty() && !_closed) {
            const Event e = std::move(_pending.front());
            _pending.pop_front();
            std::optional<State> next = _handler(_state, e);
            if (!next) continue;
            if constexpr (!everyValueIsNew) {
                if (*next == _state) continue;
            }
            _state = std::move(*next);
            emit changed();
        }
        _pending.clear();
    }

    State _state;
    Handler _handler;
    std::deque<Event> _pending;
};

// ---- the new console's channel selection (its events: console_rules.h) ----

class ActiveChannelsBLoC : public EventHolder<std::vector<bool>, ActiveChannelsBLoCEvent, true> {
public:
    ActiveChannelsBLoC();
    bool hasActiveChannels() const;
};

// ---- the old console's holders ----

struct MiniconsoleChangeWholeStateEvent {
    MiniconsoleState state;
};
struct MiniconsoleChangeStateEvent {
    int n;
};
struct MiniconsoleChangeStateSetThruEvent {};
struct MiniconsoleChangeStateSetAndEvent {};
struct MiniconsoleChangeStateSetExceptEvent {};
struct MiniconsoleCHangeStateSetErrorEvent {};
struct MiniconsoleChangeStateClearErrorEvent {};
using MiniconsoleStateEvent =
    std::variant<MiniconsoleChangeWholeStateEvent, MiniconsoleChangeStateEvent,
                 MiniconsoleChangeStateSetThruEvent, MiniconsoleChangeStateSetAndEvent,
                 MiniconsoleChangeStateSetExceptEvent, MiniconsoleCHangeStateSetErrorEvent,
                 MiniconsoleChangeStateClearErrorEvent>;

// Records of the command line have no value equality: every new record is a change.
class MiniconsoleStateBLoC : public EventHolder<MiniconsoleState, MiniconsoleStateEvent, true> {
public:
    MiniconsoleStateBLoC();
};

struct MiniconsoleChannelChangeEvent {
    int channel;
};
class MiniconsoleChannelBLoC : public EventHolder<int, MiniconsoleChannelChangeEvent> {
public:
    MiniconsoleChannelBLoC();
};

struct MiniconsoleFaderChangeEvent {
    double value;
};
struct MiniconsoleFaderIncEvent {};
struct MiniconsoleFaderDecEvent {};
using MiniconsoleFaderEvent =
    std::variant<MiniconsoleFaderChangeEvent, MiniconsoleFaderIncEvent, MiniconsoleFaderDecEvent>;
class MiniconsoleFaderBLoC : public EventHolder<double, MiniconsoleFaderEvent> {
public:
    MiniconsoleFaderBLoC();
};

// Within 0..32767: 32768 would go out as universe 0.
struct MiniconsoleUniverseUpdateEvent {
    int universe;
};
struct MiniconsoleUniverseIncEvent {};
struct MiniconsoleUniverseDecEvent {};
using MiniconsoleUniverseEvent =
    std::variant<MiniconsoleUniverseUpdateEvent, MiniconsoleUniverseIncEvent,
                 MiniconsoleUniverseDecEvent>;
class MiniconsoleUniverseBLoC : public EventHolder<int, MiniconsoleUniverseEvent> {
public:
    MiniconsoleUniverseBLoC();
};

struct MiniconsoleChangePageEvent {
    int page;
};
class MiniconsolePageBLoC : public EventHolder<int, MiniconsoleChangePageEvent> {
public:
    MiniconsolePageBLoC();
};

struct MiniconsoleDMXGridUpdateEvent {};
class MiniconsoleDMXGridBLoC : public EventHolder<bool, MiniconsoleDMXGridUpdateEvent> {
public:
    MiniconsoleDMXGridBLoC();
};

struct MiniconsoleBoolUpdateEvent {
    bool value;
};
class MiniconsoleBoolBLoC : public EventHolder<bool, MiniconsoleBoolUpdateEvent> {
public:
    MiniconsoleBoolBLoC();
};

} // namespace kl
