#include "Controllers/Helpers/app_shutdown_hooks.h"

#include "Controllers/Helpers/clock.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <memory>

namespace kl {

namespace {
struct Entry {
    const void* owner;
    AppShutdownHooks::Hook hook;
};
std::vector<Entry>& hooks() {
    static std::vector<Entry> h;
    return h;
}

struct RunState {
    std::vector<Entry> copy;
    std::size_t index = 0;
    QPromise<void> promise;
    QFutureWatcher<void>* watcher = nullptr;
    std::shared_ptr<RunState> self; // alive until the last hook is done
    ~RunState() {
        if (watcher) watcher->deleteLater();
    }
};

void runNext(std::shared_ptr<RunState> s);
} // namespace

void AppShutdownHooks::registerHook(const void* owner, Hook hook) {
    hooks().push_back({owner, std::move(hook)});
}

void AppShutdownHooks::unregisterHook(const void* owner) {
    auto& h = hooks();
    for (auto it = h.begin(); it != h.end(); ++it) {
        if (it->owner == owner) {
            h.erase(it);
            return;
        }
    }
}

std::size_t AppShutdownHooks::count() {
    return hooks().size();
}

void AppShutdownHooks::clear() {
    hooks().clear();
}

QFuture<void> waitAtMost(QFuture<void> future, int timeoutMs) {
    struct Wait {
        QPromise<void> promise;
        bool done = false;
        QFutureWatcher<void>* watcher = nullptr;
        Timer timer;
        void finish() {
            if (done) return;
            done = true;
            timer.cancel();
            // Deleted later: finish() may run inside the watcher's own signal. Disconnecting
            // drops the callback that keeps this object alive.
            if (watcher) {
                QObject::disconnect(watcher, nullptr, nullptr, nullptr);
                watcher->deleteLater();
                watcher = nullptr;
            }
            promise.finish();
        }
    };
    auto w = std::make_shared<Wait>();
    w->promise.start();
    QFuture<void> result = w->promise.future();
    if (future.isFinished()) {
        w->finish();
        return result;
    }
    w->watcher = new QFutureWatcher<void>();
    QObject::connect(w->watcher, &QFutureWatcherBase::finished, w->watcher, [w] { w->finish(); });
    w->watcher->setFuture(future);
    // A weak reference: the timer must not keep the wait alive once it has finished.
    std::weak_ptr<Wait> weak = w;
    w->timer = clock().singleShot(Millis(timeoutMs), [weak] {
        if (auto s = weak.lock()) s->finish();
    });
    return result;
}

namespace {
void runNext(std::shared_ptr<RunState> s) {
    if (s->index >= s->copy.size()) {
        s->promise.finish();
        s->self.reset();
        return;
    }
    auto hook = s->copy[s->index++].hook;
    QFuture<void> f;
    try {
        f = hook ? hook() : QFuture<void>();
    } catch (...) {
        // A hook that throws does not stop the exit.
        runNext(s);
        return;
    }
    if (f.isFinished() || !f.isValid()) {
        // A finished future (or one that failed) goes on at once.
        runNext(s);
        return;
    }
    auto waited = waitAtMost(f, AppShutdownHooks::hookTimeoutMs);
    if (s->watcher) {
        QObject::disconnect(s->watcher, nullptr, nullptr, nullptr);
        s->watcher->deleteLater();
    }
    s->watcher = new QFutureWatcher<void>();
    std::weak_ptr<RunState> weak = s;
    QObject::connect(s->watcher, &QFutureWatcherBase::finished, s->watcher, [weak] {
        if (auto st = weak.lock()) runNext(st);
    });
    s->watcher->setFuture(waited);
    s->self = s;
}
} // namespace

QFuture<void> AppShutdownHooks::runAll() {
    auto s = std::make_shared<RunState>();
    s->copy = hooks();
    s->promise.start();
    auto f = s->promise.future();
    runNext(s);
    return f;
}

} // namespace kl

#include "Controllers/Helpers/logs.h"

namespace kl {

std::function<QFuture<void>()>& databaseCloseOnExit() {
    static std::function<QFuture<void>()> f;
    return f;
}

QFuture<void> runExitSequence() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto result = promise->future();
    auto closeDatabase = [promise] {
        auto logFailure = [](const QString& text) {
            Logs::warn.print(QStringLiteral("Database close on exit failed: ") + text,
                             {.name = QStringLiteral("Shutdown")});
        };
        QFuture<void> closing;
        try {
            auto& close = databaseCloseOnExit();
            if (!close) throw std::runtime_error("no database is open");
            closing = close();
        } catch (const std::exception& e) {
            logFailure(QString::fromUtf8(e.what()));
            promise->finish();
            return;
        }
        auto* watcher = new QFutureWatcher<void>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, closing, logFailure, promise]() mutable {
                             watcher->deleteLater();
                             try {
                                 // A close still running after 2 s counts as closed.
                                 if (closing.isFinished())
                                     closing.waitForFinished(); // rethrows a failed close
                             } catch (const std::exception& e) {
                                 logFailure(QString::fromUtf8(e.what()));
                             } catch (...) {
                                 logFailure(QStringLiteral("unknown error"));
                             }
                             promise->finish();
                         });
        watcher->setFuture(waitAtMost(closing, 2000));
    };
    auto hooksDone = AppShutdownHooks::runAll();
    auto* watcher = new QFutureWatcher<void>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, closeDatabase] {
        watcher->deleteLater();
        closeDatabase();
    });
    watcher->setFuture(hooksDone);
    return result;
}

} // namespace kl
