#pragma once
// Coroutines for the RDM layer's long chains of waits (send, wait, poll, back off, send
// again), so a transaction reads top to bottom. A function returning kl::rdm::Task<T> may
// co_await any QFuture<U> and kl::rdm::sleepFor(d); callers take task.future().
//
//   rdm::Task<int> twice(RdmTransactionExecutor& e) {
//       co_await rdm::sleepFor(std::chrono::milliseconds(150));   // on kl::clock()
//       auto reply = co_await e.send(...);
//       co_return reply ? 1 : 0;
//   }
//
// A wait resumes the coroutine directly in the code that finishes the awaited future (a
// timer of kl::clock(), a reply handled on the UI thread), with no event loop in between, so
// tests on virtual time see every step as soon as they advance the clock. The body runs on
// the thread that finished the future: in this layer always the UI thread.
//
// What the body reaches through `this` must outlive it; the RDM holders keep themselves
// alive through a shared pointer captured by the coroutine (see RdmTransactionExecutor).

#include "Controllers/Helpers/clock.h"

#include <QFuture>
#include <QPromise>
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace kl::rdm {

template <class T> class Task {
public:
    explicit Task(QFuture<T> f) : _future(std::move(f)) {}
    QFuture<T> future() const { return _future; }
    operator QFuture<T>() const { return _future; }

private:
    QFuture<T> _future;
};

template <class T> struct ResumeOn {
    QFuture<T> future;
    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> h) {
        // Runs where the promise finishes (or at once when it already has).
        future.then([h](QFuture<T>) { h.resume(); });
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            future.waitForFinished();
        } else {
            return future.result();
        }
    }
};

template <class T> struct TaskPromiseBase {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    Task<T> get_return_object() {
        promise->start();
        return Task<T>(promise->future());
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        promise->setException(std::current_exception());
        promise->finish();
    }
    template <class U> ResumeOn<U> await_transform(QFuture<U> f) {
        return ResumeOn<U>{std::move(f)};
    }
    template <class U> ResumeOn<U> await_transform(Task<U> t) { return ResumeOn<U>{t.future()}; }
};

template <class T> struct TaskPromise : TaskPromiseBase<T> {
    void return_value(T value) {
        this->promise->addResult(std::move(value));
        this->promise->finish();
    }
};
template <> struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() { this->promise->finish(); }
};

// A future that finishes after `delay` on kl::clock().
inline QFuture<void> sleepFor(Micros delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto timer = std::make_shared<Timer>();
    // The timer is kept by its own callback until it fires.
    *timer = clock().singleShot(delay, [promise, timer]() mutable {
        promise->finish();
        timer.reset();
    });
    return promise->future();
}

} // namespace kl::rdm

template <class T, class... Args> struct std::coroutine_traits<kl::rdm::Task<T>, Args...> {
    using promise_type = kl::rdm::TaskPromise<T>;
};
