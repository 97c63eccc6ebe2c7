#pragma once
// Coroutines over QFuture, so that the sync's long chains of awaited steps (one mutation after
// the other, pass after pass) read top to bottom instead of as nested continuations.
//
//   QFuture<int> countTwice(const DriftMutationRepo& repo) {
//       const int a = co_await repo.countPending();   // resumes on the UI thread
//       const int b = co_await repo.countPending();
//       co_return a + b;
//   }
//
// A function returning QFuture<T> whose body uses co_await / co_return is a coroutine: it runs
// at once up to its first wait, and its future finishes with the co_return value, or fails
// with whatever escaped the body. `co_await future` yields the future's result, or rethrows
// the exception the future carries. A wait on an unfinished future resumes through a
// QFutureWatcher owned by the thread that awaited (the UI thread here), so the rest of the
// coroutine always runs on that thread, never on the database worker or the network thread.
//
// The coroutine frame lives until the body finishes; whatever a member coroutine reaches
// through `this` must outlive it (the state holders here live for the whole run).

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kl::coro {

// What a wait on a future that was cancelled without a value throws (its promise was dropped
// unfinished, say because the session it served ended): there is no result to hand on, and
// reading one would read what was never stored.
struct FutureCancelled : std::runtime_error {
    FutureCancelled()
        : std::runtime_error("the awaited work was cancelled before it gave a value") {}
};

template <class T> struct FutureAwaiter {
    QFuture<T> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> h) {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, h]() {
            watcher->deleteLater();
            h.resume();
        });
        watcher->setFuture(future);
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            future.waitForFinished(); // rethrows a stored exception
        } else {
            future.waitForFinished();
            if (future.isCanceled() && future.resultCount() == 0) throw FutureCancelled();
            return future.result();
        }
    }
};

template <class T> struct PromiseBase {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();

    QFuture<T> get_return_object() {
        promise->start();
        return promise->future();
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        promise->setException(std::current_exception());
        promise->finish();
    }
    template <class U> FutureAwaiter<U> await_transform(QFuture<U> f) {
        return FutureAwaiter<U>{std::move(f)};
    }
};

template <class T> struct Promise : PromiseBase<T> {
    template <class U> void return_value(U&& value) {
        this->promise->addResult(std::forward<U>(value));
        this->promise->finish();
    }
};

template <> struct Promise<void> : PromiseBase<void> {
    void return_void() { this->promise->finish(); }
};

} // namespace kl::coro

template <class T, class... Args> struct std::coroutine_traits<QFuture<T>, Args...> {
    using promise_type = kl::coro::Promise<T>;
};
