#pragma once
// The event dispatcher of the network worker's thread: one poll over a wake-up eventfd, the
// thread's socket notifiers and its timers.
//
// A fader's write waits for every step between the worker's wake-up and its datagram. Through
// Qt's own dispatchers that is the reset of the wake-up fd, a check of every event source and a
// posted event carried through the event system to the command port, about 10 µs on a loaded
// machine against a bare thread's wake-up. Here the command port wakes the thread through this
// dispatcher's eventfd (no posted event, see PortWaker), and right after the poll returns the
// port's messages are handed over first: the datagram leaves before the fd is reset and before
// posted events, notifiers and timers are looked at. A message that lands after that first
// hand-over is picked up once the fd is reset, so none waits for the next wake-up.
//
// Everything else a thread needs of its dispatcher works as with Qt's: posted events (deferred
// deletes included), read, write and exception notifiers, timers of every type (at millisecond
// steps; coarse ones are not coalesced), interrupt() and wakeUp() from any thread.
//
//     auto* dispatcher = new WorkerEventDispatcher;
//     thread->setEventDispatcher(dispatcher); // before start()
//     // on the thread: port.wakeThrough(dispatcher->waker());
//     //                dispatcher->setFirstHandler([&port] { port.drain(); });
//
// Linux only (eventfd); elsewhere the worker keeps Qt's dispatcher.

#include "Controllers/Network/message_port.h"

#include <QAbstractEventDispatcher>
#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <poll.h>
#include <vector>

class QSocketNotifier;

namespace kl {

class WorkerEventDispatcher final : public QAbstractEventDispatcher {
    Q_OBJECT
public:
    explicit WorkerEventDispatcher(QObject* parent = nullptr);
    ~WorkerEventDispatcher() override;

    // False when the eventfd could not be made; the caller then keeps Qt's dispatcher.
    bool isValid() const;
    // Wakes this dispatcher's thread from any thread; it outlives the dispatcher (a late wake
    // of a thread that has ended does nothing).
    std::shared_ptr<PortWaker> waker() const;
    // Runs first after every wake-up through the waker (the command port's drain). Thread of
    // the dispatcher only.
    void setFirstHandler(std::function<void()> handler) { _firstHandler = std::move(handler); }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier* notifier) override;
    void unregisterSocketNotifier(QSocketNotifier* notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                       QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override;
    void interrupt() override;

private:
    using Steady = std::chrono::steady_clock;
    struct Timer {
        int id;
        qint64 intervalMs;
        Qt::TimerType type;
        QObject* object;
        Steady::time_point due;
        bool running = false; // its event is being delivered: not again from a nested loop
    };
    class EventFdWaker;

    int activateTimers();
    int activateNotifiers(std::size_t count);
    Timer* findTimer(int id);

    std::shared_ptr<EventFdWaker> _waker;
    std::function<void()> _firstHandler;
    std::atomic<bool> _interrupted{false};
    std::vector<QSocketNotifier*> _notifiers;
    std::vector<Timer> _timers;
    // Scratch of one pass, kept between passes.
    std::vector<pollfd> _pollFds;
    std::vector<QSocketNotifier*> _polled;
    std::vector<int> _dueTimers;
};

} // namespace kl

#endif // Q_OS_LINUX
