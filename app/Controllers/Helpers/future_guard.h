#pragma once
// FutureGuard: owns the continuations an object attaches to futures that may finish after the
// object is gone (a page waiting on the server, a dialog waiting on a check, a coordinator
// logging a late failure). Continuations attached through the guard run on the guard's thread
// and only while the guard lives; those still pending when it is destroyed (or dropPending()
// is called) are dropped, never run.
//
// Usage (declare the guard as the LAST member of its holder, so it goes first, before anything
// its continuations touch; they may then capture `this`):
//   FutureGuard _guard;
//   _guard.on(service())
//       .then([this](bool ok) { step(ok); })
//       .onFailed([this](const std::exception& e) { fail(e.what()); });
//
// Why not future.then(this, ...): Qt 6.4 keeps such a continuation after its context object is
// destroyed and asserts on "context" when the future finishes later; a release build drops it
// without a word. The guard hands Qt a context object of its own that lives until every
// continuation attached through it has run or been dropped.
//
// Thread: create, use and destroy a guard on one thread (its holder's); the futures may finish
// on any thread. A dropped continuation that would give a value leaves its future failed with
// ContinuationDropped; one giving void simply ends.

#include <QFuture>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kl {

// The error a dropped continuation leaves in its future when the future carries a value.
struct ContinuationDropped : std::runtime_error {
    ContinuationDropped() : std::runtime_error("continuation dropped: its holder is gone") {}
};

namespace future_guard_detail {

// The context object Qt runs the continuations on. Shared by the guard and every pending
// continuation; the last owner deletes it (on its own thread, or later from another).
class Relay : public QObject {
public:
    std::atomic<bool> alive{true};
};
using RelayPtr = std::shared_ptr<Relay>;
RelayPtr makeRelay();

template <class R> R dropped() {
    if constexpr (!std::is_void_v<R>) throw ContinuationDropped();
}

// The declared parameter of a failure handler (`const std::exception&` and the like).
template <class F> struct FirstArg : FirstArg<decltype(&F::operator())> {};
template <class C, class R, class A> struct FirstArg<R (C::*)(A) const> { using type = A; };
template <class C, class R, class A> struct FirstArg<R (C::*)(A)> { using type = A; };

} // namespace future_guard_detail

// A future whose further continuations go through the same guard.
template <class T> class Guarded {
public:
    Guarded(future_guard_detail::RelayPtr relay, QFuture<T> future)
        : _relay(std::move(relay)), _future(std::move(future)) {}

    // fn takes the value (nothing for QFuture<void>) or the whole QFuture<T>; it runs when the
    // future finishes with a value (or finishes at all, for the QFuture form).
    template <class F> auto then(F&& fn) {
        using namespace future_guard_detail;
        using Fn = std::decay_t<F>;
        RelayPtr relay = _relay;
        Relay* context = relay.get();
        if constexpr (std::is_invocable_v<Fn&, QFuture<T>>) {
            using R = std::invoke_result_t<Fn&, QFuture<T>>;
            return wrap(_future.then(
                context, [relay, fn = Fn(std::forward<F>(fn))](QFuture<T> f) mutable -> R {
                    if (!relay->alive) return dropped<R>();
                    return std::invoke(fn, std::move(f));
                }));
        } else if constexpr (std::is_void_v<T>) {
            using R = std::invoke_result_t<Fn&>;
            return wrap(_future.then(context, [relay, fn = Fn(std::forward<F>(fn))]() mutable -> R {
                if (!relay->alive) return dropped<R>();
                return std::invoke(fn);
            }));
        } else {
            using R = std::invoke_result_t<Fn&, T>;
            return wrap(
                _future.then(context, [relay, fn = Fn(std::forward<F>(fn))](T v) mutable -> R {
                    if (!relay->alive) return dropped<R>();
                    return std::invoke(fn, std::move(v));
                }));
        }
    }

    // fn takes nothing or the exception type it handles (as QFuture::onFailed does) and gives
    // a T; other exceptions pass on to the next handler.
    template <class F> Guarded<T> onFailed(F&& fn) {
        using namespace future_guard_detail;
        using Fn = std::decay_t<F>;
        RelayPtr relay = _relay;
        Relay* context = relay.get();
        if constexpr (std::is_invocable_v<Fn&>) {
            return wrap(
                _future.onFailed(context, [relay, fn = Fn(std::forward<F>(fn))]() mutable -> T {
                    if (!relay->alive) return dropped<T>();
                    return std::invoke(fn);
                }));
        } else {
            using E = typename FirstArg<Fn>::type;
            return wrap(
                _future.onFailed(context, [relay, fn = Fn(std::forward<F>(fn))](E e) mutable -> T {
                    if (!relay->alive) return dropped<T>();
                    return std::invoke(fn, std::forward<E>(e));
                }));
        }
    }

    // fn takes nothing and gives a T; it runs when the future is cancelled.
    template <class F> Guarded<T> onCanceled(F&& fn) {
        using namespace future_guard_detail;
        using Fn = std::decay_t<F>;
        RelayPtr relay = _relay;
        Relay* context = relay.get();
        return wrap(
            _future.onCanceled(context, [relay, fn = Fn(std::forward<F>(fn))]() mutable -> T {
                if (!relay->alive) return dropped<T>();
                return std::invoke(fn);
            }));
    }

    QFuture<T> future() const { return _future; }
    operator QFuture<T>() const { return _future; }

private:
    template <class U> Guarded<U> wrap(QFuture<U> f) const { return Guarded<U>(_relay, f); }

    future_guard_detail::RelayPtr _relay;
    QFuture<T> _future;
};

class FutureGuard {
public:
    FutureGuard();
    ~FutureGuard();
    FutureGuard(const FutureGuard&) = delete;
    FutureGuard& operator=(const FutureGuard&) = delete;

    // Starts a guarded chain on a future.
    template <class T> Guarded<T> on(QFuture<T> future) const {
        return Guarded<T>(_relay, std::move(future));
    }

    // Drops every continuation pending now; later ones attach and run as usual (a page that
    // is hidden and shown again).
    void dropPending();

private:
    future_guard_detail::RelayPtr _relay;
};

} // namespace kl
