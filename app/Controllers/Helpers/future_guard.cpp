#include "Controllers/Helpers/future_guard.h"

#include <QThread>

namespace kl {

namespace future_guard_detail {

RelayPtr makeRelay() {
    // The last owner can be a continuation dropped on the thread that finished its future;
    // the relay must die on its own thread, where Qt may still be delivering to it.
    return RelayPtr(new Relay, [](Relay* r) {
        QThread* home = r->thread();
        if (!home || home == QThread::currentThread())
            delete r;
        else
            r->deleteLater();
    });
}

} // namespace future_guard_detail

FutureGuard::FutureGuard() : _relay(future_guard_detail::makeRelay()) {}

FutureGuard::~FutureGuard() {
    _relay->alive = false;
}

void FutureGuard::dropPending() {
    _relay->alive = false;
    _relay = future_guard_detail::makeRelay();
}

} // namespace kl
