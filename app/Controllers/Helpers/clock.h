#pragma once
// The one clock and scheduler of the application. Every timer and every "now" goes through
// here so tests can run on virtual time (VirtualClock) instead of waiting for real time.
//
// Usage:
//   kl::Timer t = kl::clock().singleShot(std::chrono::seconds(2), [] { ... });
//   kl::Timer p = kl::clock().periodic(std::chrono::milliseconds(25), [] { ... });
//   auto now = kl::clock().now();          // UTC wall time, microsecond resolution
// A Timer cancels itself when destroyed or when cancel() is called. Callbacks run on the
// thread that scheduled them (real clock) or on the thread calling advance() (virtual clock).
// An exception escaping a callback goes to the guarded zone (kl::reportError), never further.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <QPointer>

namespace kl {

using Micros = std::chrono::microseconds;
using Millis = std::chrono::milliseconds;
using WallTime = std::chrono::time_point<std::chrono::system_clock, Micros>;
using Monotonic = std::chrono::time_point<std::chrono::steady_clock, Micros>;

class Clock;

// Handle of a scheduled callback; move-only, cancels on destruction.
class Timer {
public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    Timer(Timer&& o) noexcept;
    Timer& operator=(Timer&& o) noexcept;
    ~Timer();

    void cancel();
    bool active() const;

private:
    friend class Clock;
    Timer(std::weak_ptr<Clock> clock, std::uint64_t id) : _clock(std::move(clock)), _id(id) {}
    std::weak_ptr<Clock> _clock;
    std::uint64_t _id = 0;
};

class Clock : public std::enable_shared_from_this<Clock> {
public:
    virtual ~Clock() = default;

    virtual WallTime now() const = 0;
    virtual Monotonic monotonic() const = 0;

    Timer singleShot(Micros delay, std::function<void()> callback);
    Timer periodic(Micros period, std::function<void()> callback);

    // Convenience: the elapsed monotonic time in whole milliseconds.
    std::int64_t monotonicMs() const;

protected:
    friend class Timer;
    virtual std::uint64_t schedule(Micros delay, Micros period, std::function<void()> cb) = 0;
    virtual void cancel(std::uint64_t id) = 0;
    virtual bool isActive(std::uint64_t id) const = 0;
};

// Real time over Qt timers. Scheduling needs a Qt event loop on the calling thread.
class SystemClock final : public Clock {
public:
    WallTime now() const override;
    Monotonic monotonic() const override;

protected:
    std::uint64_t schedule(Micros delay, Micros period, std::function<void()> cb) override;
    void cancel(std::uint64_t id) override;
    bool isActive(std::uint64_t id) const override;

private:
    struct Entry;
    mutable std::mutex _mutex;
    // Each timer belongs to its thread's owner object (see clock.cpp); these only watch them.
    std::map<std::uint64_t, QPointer<QObject>> _timers;
    std::uint64_t _nextId = 1;
};

// Virtual time for tests: nothing runs until advance() or runDue() is called.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(WallTime start = WallTime(std::chrono::seconds(1'700'000'000)));

    WallTime now() const override;
    Monotonic monotonic() const override;

    // Moves time forward, running every callback that falls due, in time order (ties in
    // scheduling order). Callbacks may schedule or cancel others.
    void advance(Micros by);
    // Runs callbacks due at the current time (zero-delay timers).
    void runDue() { advance(Micros(0)); }
    void setNow(WallTime t);
    std::size_t pendingCount() const;
    // The delay until the next callback falls due, or -1 us when none is pending.
    Micros nextDue() const;

protected:
    std::uint64_t schedule(Micros delay, Micros period, std::function<void()> cb) override;
    void cancel(std::uint64_t id) override;
    bool isActive(std::uint64_t id) const override;

private:
    struct Entry {
        Micros due;
        Micros period;
        // Shared with a run in progress, so a callback that cancels or replaces its own timer
        // does not destroy itself; a run copies the pointer, never the callback.
        std::shared_ptr<std::function<void()>> cb;
    };
    // One place in the due order: the earliest (due, id) first, ids breaking ties in
    // scheduling order. A cancelled timer's place stays until it surfaces (or the heap is
    // compacted), and a periodic one gets a fresh place each run; a place whose entry is gone
    // or has moved on to a later due is stale and skipped.
    struct Due {
        Micros due;
        std::uint64_t id;
        bool operator>(const Due& o) const { return due != o.due ? due > o.due : id > o.id; }
    };
    void push(Micros due, std::uint64_t id);
    // Drops stale places off the top; true when a live one is left there.
    bool settleTop() const;
    mutable std::recursive_mutex _mutex;
    WallTime _wallStart;
    Micros _elapsed{0};
    std::unordered_map<std::uint64_t, Entry> _entries;
    mutable std::vector<Due> _heap; // a min-heap on (due, id)
    std::uint64_t _nextId = 1;
};

// The process-wide clock (a SystemClock until replaced).
Clock& clock();
std::shared_ptr<Clock> clockPtr();
void setClock(std::shared_ptr<Clock> c);

// Installs a VirtualClock for the lifetime of the object (tests).
class ScopedVirtualClock {
public:
    ScopedVirtualClock();
    ~ScopedVirtualClock();
    VirtualClock& operator*() { return *_clock; }
    VirtualClock* operator->() { return _clock.get(); }

private:
    std::shared_ptr<VirtualClock> _clock;
    std::shared_ptr<Clock> _previous;
};

} // namespace kl
