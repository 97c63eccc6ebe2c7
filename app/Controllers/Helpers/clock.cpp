#include "Controllers/Helpers/clock.h"

#include "Controllers/Helpers/guarded_zone.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <vector>

namespace kl {

// ---- Timer handle ----

Timer::Timer(Timer&& o) noexcept : _clock(std::move(o._clock)), _id(o._id) {
    o._id = 0;
}

Timer& Timer::operator=(Timer&& o) noexcept {
    if (this != &o) {
        cancel();
        _clock = std::move(o._clock);
        _id = o._id;
        o._id = 0;
    }
    return *this;
}

Timer::~Timer() {
    cancel();
}

void Timer::cancel() {
    if (_id == 0) return;
    if (auto c = _clock.lock()) c->cancel(_id);
    _id = 0;
}

bool Timer::active() const {
    if (_id == 0) return false;
    auto c = _clock.lock();
    return c && c->isActive(_id);
}

// ---- Clock ----

Timer Clock::singleShot(Micros delay, std::function<void()> callback) {
    if (delay < Micros(0)) delay = Micros(0);
    return Timer(weak_from_this(), schedule(delay, Micros(0), std::move(callback)));
}

Timer Clock::periodic(Micros period, std::function<void()> callback) {
    // A zero period would spin for ever; one millisecond is the finest period we run.
    if (period < Millis(1)) period = Millis(1);
    return Timer(weak_from_this(), schedule(period, period, std::move(callback)));
}

std::int64_t Clock::monotonicMs() const {
    return std::chrono::duration_cast<Millis>(monotonic().time_since_epoch()).count();
}

// ---- SystemClock ----

namespace {
// The parent of every timer scheduled on the calling thread, so a timer nothing cancels (a
// periodic one held for the program's life) still dies with its thread, on that thread: the
// application object owns the main thread's timers, and a worker's go when its thread finishes.
QObject* timerOwner() {
    thread_local QPointer<QObject> owner;
    if (owner) return owner;
    QThread* thread = QThread::currentThread();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == thread) {
        owner = new QObject(app);
    } else {
        auto* o = new QObject;
        owner = o;
        // Emitted on the finishing thread itself, the owner's own.
        QObject::connect(thread, &QThread::finished, [o] { delete o; });
    }
    return owner;
}
} // namespace

WallTime SystemClock::now() const {
    return std::chrono::time_point_cast<Micros>(std::chrono::system_clock::now());
}

Monotonic SystemClock::monotonic() const {
    return std::chrono::time_point_cast<Micros>(std::chrono::steady_clock::now());
}

std::uint64_t SystemClock::schedule(Micros delay, Micros period, std::function<void()> cb) {
    auto* timer = new QTimer(timerOwner());
    timer->setTimerType(Qt::PreciseTimer);
    const bool single = period.count() == 0;
    timer->setSingleShot(single);
    const auto ms = std::chrono::duration_cast<Millis>(single ? delay : period).count();
    timer->setInterval(static_cast<int>(ms));
    std::uint64_t id;
    {
        std::lock_guard lock(_mutex);
        id = _nextId++;
        _timers[id] = timer;
    }
    auto self = std::static_pointer_cast<SystemClock>(shared_from_this());
    std::weak_ptr<SystemClock> weak = self;
    QObject::connect(timer, &QTimer::timeout, timer, [weak, id, single, timer, cb = std::move(cb)] {
        auto c = weak.lock();
        if (!c) return;
        {
            std::lock_guard lock(c->_mutex);
            if (!c->_timers.count(id)) return;
            if (single) c->_timers.erase(id);
        }
        if (single) timer->deleteLater();
        guarded(cb);
    });
    timer->start();
    return id;
}

void SystemClock::cancel(std::uint64_t id) {
    QPointer<QObject> timer;
    {
        std::lock_guard lock(_mutex);
        auto it = _timers.find(id);
        if (it == _timers.end()) return;
        timer = it->second;
        _timers.erase(it);
    }
    // deleteLater is safe from any thread; the timer dies in its own thread. One its owner
    // already took (its thread or the application ended) needs nothing more.
    if (timer) timer->deleteLater();
}

bool SystemClock::isActive(std::uint64_t id) const {
    std::lock_guard lock(_mutex);
    auto it = _timers.find(id);
    return it != _timers.end() && !it->second.isNull();
}

// ---- VirtualClock ----

VirtualClock::VirtualClock(WallTime start) : _wallStart(start) {}

WallTime VirtualClock::now() const {
    std::lock_guard lock(_mutex);
    return _wallStart + _elapsed;
}

Monotonic VirtualClock::monotonic() const {
    std::lock_guard lock(_mutex);
    return Monotonic(_elapsed);
}

void VirtualClock::setNow(WallTime t) {
    std::lock_guard lock(_mutex);
    _wallStart = t - _elapsed;
}

std::uint64_t VirtualClock::schedule(Micros delay, Micros period, std::function<void()> cb) {
    std::lock_guard lock(_mutex);
    const auto id = _nextId++;
    const Micros due = _elapsed + delay;
    _entries[id] = Entry{due, period, std::make_shared<std::function<void()>>(std::move(cb))};
    push(due, id);
    return id;
}

void VirtualClock::push(Micros due, std::uint64_t id) {
    _heap.push_back(Due{due, id});
    std::push_heap(_heap.begin(), _heap.end(), std::greater<>());
}

bool VirtualClock::settleTop() const {
    while (!_heap.empty()) {
        const Due& top = _heap.front();
        auto it = _entries.find(top.id);
        if (it != _entries.end() && it->second.due == top.due) return true;
        std::pop_heap(_heap.begin(), _heap.end(), std::greater<>());
        _heap.pop_back();
    }
    return false;
}

void VirtualClock::cancel(std::uint64_t id) {
    std::lock_guard lock(_mutex);
    if (_entries.erase(id) == 0) return;
    // Places of timers cancelled long before they fall due (a timeout restarted on every
    // event) would pile up: rebuilt from the live entries once they outnumber them.
    if (_heap.size() > 64 && _heap.size() > 2 * _entries.size()) {
        _heap.clear();
        for (const auto& [eid, e] : _entries)
            _heap.push_back(Due{e.due, eid});
        std::make_heap(_heap.begin(), _heap.end(), std::greater<>());
    }
}

bool VirtualClock::isActive(std::uint64_t id) const {
    std::lock_guard lock(_mutex);
    return _entries.count(id) != 0;
}

std::size_t VirtualClock::pendingCount() const {
    std::lock_guard lock(_mutex);
    return _entries.size();
}

Micros VirtualClock::nextDue() const {
    std::lock_guard lock(_mutex);
    if (!settleTop()) return Micros(-1);
    return _heap.front().due - _elapsed;
}

void VirtualClock::advance(Micros by) {
    Micros target;
    {
        std::lock_guard lock(_mutex);
        target = _elapsed + by;
    }
    std::shared_ptr<std::function<void()>> cb;
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (!settleTop() || _heap.front().due > target) break;
            const std::uint64_t id = _heap.front().id;
            std::pop_heap(_heap.begin(), _heap.end(), std::greater<>());
            _heap.pop_back();
            auto it = _entries.find(id);
            Entry& e = it->second;
            _elapsed = std::max(_elapsed, e.due);
            if (e.period.count() > 0) {
                cb = e.cb;
                e.due += e.period;
                push(e.due, id);
            } else {
                cb = std::move(e.cb);
                _entries.erase(it);
            }
        }
        guarded(*cb);
        cb.reset();
    }
    std::lock_guard lock(_mutex);
    _elapsed = std::max(_elapsed, target);
}

// ---- process-wide clock ----

namespace {
std::mutex g_clockMutex;
// The clock in the slot, for clock(): a long show's read stamps thousands of records on several
// threads at once, and a lock and a shared count for each stamp made them wait on each other.
std::atomic<Clock*> g_current{nullptr};
// Under g_clockMutex.
std::shared_ptr<Clock>& clockSlot() {
    static std::shared_ptr<Clock> c = [] {
        auto system = std::make_shared<SystemClock>();
        g_current.store(system.get(), std::memory_order_release);
        return system;
    }();
    return c;
}
} // namespace

std::shared_ptr<Clock> clockPtr() {
    std::lock_guard lock(g_clockMutex);
    return clockSlot();
}

Clock& clock() {
    // The slot keeps the clock alive until it is replaced, as it did for the reference this
    // always handed out.
    if (Clock* c = g_current.load(std::memory_order_acquire)) return *c;
    std::lock_guard lock(g_clockMutex);
    return *clockSlot();
}

void setClock(std::shared_ptr<Clock> c) {
    std::lock_guard lock(g_clockMutex);
    std::shared_ptr<Clock>& slot = clockSlot();
    slot = c ? std::move(c) : std::make_shared<SystemClock>();
    g_current.store(slot.get(), std::memory_order_release);
}

ScopedVirtualClock::ScopedVirtualClock()
    : _clock(std::make_shared<VirtualClock>()), _previous(clockPtr()) {
    setClock(_clock);
}

ScopedVirtualClock::~ScopedVirtualClock() {
    setClock(_previous);
}

} // namespace kl
