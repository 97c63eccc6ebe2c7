#pragma once
// Coroutines for the parameter classes' chains of requests (a GET, then one description GET
// after the other), so that each chain reads top to bottom.
//
//   PidTask<void> RDM_X::send(RdmPidLink* link) {
//       auto keep = self();                         // the object outlives the chain
//       auto own = RDM_PID_CLASS::send(link);
//       co_await own;
//       for (int n = 1; n <= count; ++n) {
//           auto next = description(n)->send(link);
//           co_await next;
//       }
//   }
//
// A PidTask<T> is a QFuture<T> whose body may co_await any QFuture<U> or PidTask<U>. The body
// runs at once up to its first wait and resumes directly where the awaited future finishes
// (the link's answer, handled on the UI thread), with no event loop in between, so tests on
// virtual time see each step as soon as the answer is given. An exception that escapes the
// body fails the future.
//
// Await only named locals (`auto pending = obj->send(link); co_await pending;`): GCC 12 can
// destroy a temporary of the awaiting expression twice when the coroutine suspends in it.

#include <QFuture>
#include <QPromise>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace kl {

template <class T> class PidTask {
public:
    explicit PidTask(QFuture<T> f) : _future(std::move(f)) {}
    QFuture<T> future() const { return _future; }
    operator QFuture<T>() const { return _future; }

private:
    QFuture<T> _future;
};

namespace pidtask {

template <class T> struct Resume {
    QFuture<T> future;
    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> h) {
        future.then([h](QFuture<T>) { h.resume(); });
    }
    T await_resume() {
        future.waitForFinished(); // rethrows what the awaited future failed with
        if constexpr (!std::is_void_v<T>) return future.result();
    }
};

template <class T> struct PromiseBase {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    PidTask<T> get_return_object() {
        promise->start();
        return PidTask<T>(promise->future());
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        promise->setException(std::current_exception());
        promise->finish();
    }
    template <class U> Resume<U> await_transform(QFuture<U> f) { return Resume<U>{std::move(f)}; }
    template <class U> Resume<U> await_transform(PidTask<U> t) { return Resume<U>{t.future()}; }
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

} // namespace pidtask
} // namespace kl

template <class T, class... Args> struct std::coroutine_traits<kl::PidTask<T>, Args...> {
    using promise_type = kl::pidtask::Promise<T>;
};
