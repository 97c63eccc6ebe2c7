#pragma once
// Helpers for tests that wait on real Qt events (sockets, threads): spin the event loop until
// a condition holds or a deadline passes. Use virtual time (kl::ScopedVirtualClock) for timers.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace kltest {
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
} // namespace kltest
