#include "Providers/views/persist_queue.h"

#include "Controllers/Helpers/logs.h"

#include <stdexcept>

namespace kl {

QString describeError(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

PersistQueue::PersistQueue(QObject* /*context*/, QString errorText,
                           std::function<void(std::exception_ptr)> failed)
    : _errorText(std::move(errorText)), _failed(std::move(failed)) {}

PersistQueue::~PersistQueue() {
    *_alive = false;
    for (auto& e : _queue) {
        e.done->setException(std::make_exception_ptr(std::runtime_error("editor closed")));
        e.done->finish();
    }
}

QFuture<void> PersistQueue::enqueue(Step step) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _queue.push_back({std::move(step), done});
    next();
    return done->future();
}

QFuture<void> PersistQueue::flush() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _queue.push_back({{}, done});
    next();
    return done->future();
}

void PersistQueue::next() {
    while (!_running && !_queue.empty()) {
        Entry e = std::move(_queue.front());
        _queue.pop_front();
        if (!e.step) { // a flush: everything before it has run
            e.done->finish();
            continue;
        }
        _running = true;
        QFuture<void> f;
        try {
            f = e.step();
        } catch (...) {
            finished(e.done, std::current_exception());
            continue;
        }
        auto alive = _alive;
        // The step's promise ends even when the queue has gone meanwhile, so nothing that
        // waits on it (a flush, a page's save) waits for ever.
        auto closed = [](const std::shared_ptr<QPromise<void>>& done) {
            done->setException(std::make_exception_ptr(std::runtime_error("editor closed")));
            done->finish();
        };
        f.then(_relay.get(), [this, alive, closed, relay = _relay, done = e.done](QFuture<void> r) {
             if (!*alive) return closed(done);
             std::exception_ptr error;
             try {
                 r.waitForFinished();
             } catch (...) {
                 error = std::current_exception();
             }
             finished(done, error);
             next();
         }).onCanceled(_relay.get(), [this, alive, closed, relay = _relay, done = e.done] {
            if (!*alive) return closed(done);
            finished(done, std::make_exception_ptr(std::runtime_error("step cancelled")));
            next();
        });
    }
}

void PersistQueue::finished(const std::shared_ptr<QPromise<void>>& done, std::exception_ptr error) {
    _running = false;
    ++_stepsEnded;
    if (error) {
        Logs::error.print(_errorText, {.error = describeError(error)});
        done->setException(error);
        if (_failed) _failed(error);
    }
    done->finish();
}

} // namespace kl
