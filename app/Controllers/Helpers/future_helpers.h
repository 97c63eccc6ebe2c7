#pragma once
// Futures that are already finished: a value, nothing, or an error. For code that must return
// a QFuture but knows its answer at once (a guard that fails early, a cache hit).
//
//   if (!client) return kl::failedFuture<User>(KLException("Not signed in"));
//   return kl::readyFuture(cached);

#include <QFuture>
#include <QPromise>
#include <exception>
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

} // namespace kl
