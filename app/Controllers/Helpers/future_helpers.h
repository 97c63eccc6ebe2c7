#pragma once
// Futures that are already finished: a value, nothing, or an error. For code that must return
// a QFuture but knows its answer at once (a guard that fails early, a cache hit).
//
//   if (!client) return kl::failedFuture<User>(KLException("Not signed in"));
//   return kl::readyFuture(cached);
//
// And work that must not hold up the UI thread (file reads and writes, a bake), run on the
// global thread pool; an exception it throws becomes the future's error.
//
//   return kl::runOnPool<QByteArray>([path] { return readWhole(path); });

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace kl {

template <class T> QFuture<T> failedFuture(std::exception_ptr e) {
    QPromise<T> p;
    p.start();
    p.setException(e);
    p.finish();
    return p.future();
}

template <class T, class E> QFuture<T> failedFuture(const E& error) {
    return failedFuture<T>(std::make_exception_ptr(error));
}

template <class T> QFuture<T> readyFuture(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

inline QFuture<void> readyFuture() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

template <class T, class F> QFuture<T> runOnPool(F f) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, f = std::move(f)]() mutable {
        try {
            if constexpr (std::is_void_v<T>)
                f();
            else
                promise->addResult(f());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace kl
