#include "Controllers/Network/worker_event_dispatcher.h"

#if defined(Q_OS_LINUX)

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kl {

class WorkerEventDispatcher::EventFdWaker final : public PortWaker {
public:
    EventFdWaker() : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~EventFdWaker() override {
        if (fd >= 0) ::close(fd);
    }
    void wake() override {
        const std::uint64_t one = 1;
        ssize_t r;
        do {
            r = ::write(fd, &one, sizeof one);
        } while (r < 0 && errno == EINTR);
        // EAGAIN: the counter is full, so the thread is woken already.
    }
    void reset() {
        std::uint64_t n;
        ssize_t r;
        do {
            r = ::read(fd, &n, sizeof n);
        } while (r < 0 && errno == EINTR);
    }
    const int fd;
};

WorkerEventDispatcher::WorkerEventDispatcher(QObject* parent)
    : QAbstractEventDispatcher(parent), _waker(std::make_shared<EventFdWaker>()) {}

WorkerEventDispatcher::~WorkerEventDispatcher() = default;

std::shared_ptr<PortWaker> WorkerEventDispatcher::waker() const {
    return _waker;
}

bool WorkerEventDispatcher::isValid() const {
    return _waker->fd >= 0;
}

bool WorkerEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
    _interrupted.store(false, std::memory_order_relaxed);
    emit awake();
    QCoreApplication::sendPostedEvents();

    const bool withTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool withNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    bool wait = (flags & QEventLoop::WaitForMoreEvents) && !_interrupted.load();

    // How long the poll may sleep: until the first timer falls due, or for ever. Anything
    // posted meanwhile wakes the eventfd.
    timespec timeout{0, 0};
    timespec* sleepFor = wait ? nullptr : &timeout;
    if (wait && withTimers && !_timers.empty()) {
        auto first = std::min_element(_timers.begin(), _timers.end(), [](auto& a, auto& b) {
                         return a.due < b.due;
                     })->due;
        const auto left = std::max(Steady::duration::zero(), first - Steady::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        sleepFor = &timeout;
    }
    if (wait) emit aboutToBlock();

    _pollFds.clear();
    _polled.clear();
    _pollFds.push_back(pollfd{_waker->fd, POLLIN, 0});
    if (withNotifiers) {
        for (auto* n : _notifiers) {
            short events = 0;
            switch (n->type()) {
            case QSocketNotifier::Read:
                events = POLLIN;
                break;
            case QSocketNotifier::Write:
                events = POLLOUT;
                break;
            case QSocketNotifier::Exception:
                events = POLLPRI;
                break;
            }
            _pollFds.push_back(pollfd{static_cast<int>(n->socket()), events, 0});
            _polled.push_back(n);
        }
    }

    int ready = ::ppoll(_pollFds.data(), _pollFds.size(), sleepFor, nullptr);
    if (ready < 0 && errno != EINTR) ready = 0;

    int handled = 0;
    if (ready > 0 && (_pollFds[0].revents & POLLIN)) {
        // What woke us first: the port's messages go out before the fd is even reset.
        if (_firstHandler) _firstHandler();
        _waker->reset();
        // A run sent after the first hand-over had its wake-up taken by the reset.
        if (_firstHandler) _firstHandler();
        QCoreApplication::sendPostedEvents();
        ++handled;
    }
    if (ready > 0 && withNotifiers) handled += activateNotifiers(_polled.size());
    if (withTimers) handled += activateTimers();
    return handled > 0;
}

int WorkerEventDispatcher::activateNotifiers(std::size_t count) {
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const short revents = _pollFds[i + 1].revents;
        if (!revents) continue;
        QSocketNotifier* notifier = _polled[i];
        // An earlier notifier's handler may have removed this one.
        if (std::find(_notifiers.begin(), _notifiers.end(), notifier) == _notifiers.end()) continue;
        if (revents & POLLNVAL) {
            qWarning("WorkerEventDispatcher: invalid socket %d, its notifier is disabled",
                     static_cast<int>(notifier->socket()));
            notifier->setEnabled(false);
            continue;
        }
        short wanted = 0;
        switch (notifier->type()) {
        case QSocketNotifier::Read:
            wanted = POLLIN | POLLHUP | POLLERR;
            break;
        case QSocketNotifier::Write:
            wanted = POLLOUT | POLLHUP | POLLERR;
            break;
        case QSocketNotifier::Exception:
            wanted = POLLPRI;
            break;
        }
        if (!(revents & wanted)) continue;
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &event);
        ++n;
    }
    return n;
}

int WorkerEventDispatcher::activateTimers() {
    if (_timers.empty()) return 0;
    const auto now = Steady::now();
    _dueTimers.clear();
    for (const auto& t : _timers)
        if (t.due <= now && !t.running) _dueTimers.push_back(t.id);
    // In the order they fell due, each at most once a pass (a zero timer runs once a pass).
    std::sort(_dueTimers.begin(), _dueTimers.end(),
              [this](int a, int b) { return findTimer(a)->due < findTimer(b)->due; });
    const auto due = _dueTimers; // handlers may run nested loops that use the scratch
    int n = 0;
    for (int id : due) {
        Timer* t = findTimer(id);
        if (!t || t->running) continue; // removed or running by an earlier handler
        const auto interval = std::chrono::milliseconds(t->intervalMs);
        t->due += interval;
        if (t->due < now) t->due = now + interval; // fell behind: no burst to catch up
        t->running = true;
        QObject* object = t->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        if ((t = findTimer(id))) t->running = false;
        ++n;
    }
    return n;
}

WorkerEventDispatcher::Timer* WorkerEventDispatcher::findTimer(int id) {
    auto it = std::find_if(_timers.begin(), _timers.end(), [id](auto& t) { return t.id == id; });
    return it == _timers.end() ? nullptr : &*it;
}

void WorkerEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
    if (std::find(_notifiers.begin(), _notifiers.end(), notifier) == _notifiers.end())
        _notifiers.push_back(notifier);
}

void WorkerEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
    std::erase(_notifiers, notifier);
}

void WorkerEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                          QObject* object) {
    unregisterTimer(timerId);
    _timers.push_back(Timer{timerId, std::max<qint64>(0, interval), timerType, object,
                            Steady::now() + std::chrono::milliseconds(interval)});
}

bool WorkerEventDispatcher::unregisterTimer(int timerId) {
    return std::erase_if(_timers, [timerId](auto& t) { return t.id == timerId; }) > 0;
}

bool WorkerEventDispatcher::unregisterTimers(QObject* object) {
    return std::erase_if(_timers, [object](auto& t) { return t.object == object; }) > 0;
}

QList<QAbstractEventDispatcher::TimerInfo>
WorkerEventDispatcher::registeredTimers(QObject* object) const {
    QList<TimerInfo> out;
    for (const auto& t : _timers)
        if (t.object == object)
            out.push_back(TimerInfo(t.id, static_cast<int>(t.intervalMs), t.type));
    return out;
}

int WorkerEventDispatcher::remainingTime(int timerId) {
    Timer* t = findTimer(timerId);
    if (!t) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t->due - Steady::now());
    return static_cast<int>(std::max<qint64>(0, left.count()));
}

void WorkerEventDispatcher::wakeUp() {
    _waker->wake();
}

void WorkerEventDispatcher::interrupt() {
    _interrupted.store(true);
    wakeUp();
}

} // namespace kl

#endif // Q_OS_LINUX
