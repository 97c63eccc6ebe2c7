#pragma once
// Waits for a future in the event loop, as the application's loop does: a loop that spins on
// processEvents takes a core from the local cloud and the database worker, and would make the
// benchmarks that time the UI thread's holds measure the spinning.
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <type_traits>

namespace klbench {

template <class T> T waitInLoop(QFuture<T> f) {
    if (!f.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(f);
        if (!f.isFinished()) loop.exec();
    }
    if constexpr (!std::is_void_v<T>)
        return f.result();
    else
        f.waitForFinished();
}

} // namespace klbench
