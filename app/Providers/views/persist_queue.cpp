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
        auto alive = _alive;
        // The step's promise ends even when the queue has gone meanwhile, so nothing that
        // waits on it (a flush, a page's save) waits for ever.
        auto closed = [](const std::shared_ptr<QPromise<void>>& done) {
            done->setException(std::make_exception_ptr(std::runtime_error("editor closed")));
            done->finish();
        };
        // A step can end before its answer is attached (a write the store refused at once, or
        // a step that threw): run from here, the owner's failure handling (a reload of what is
        // stored, published) would land in the middle of the edit that queued the step. The
        // answer always comes from the event loop; the posted call holds the relay so that the
        // relay is there to deliver it.
        auto answer = [this, alive, closed, relay = _relay,
                       done = e.done](std::function<std::exception_ptr()> outcome) {
            QMetaObject::invokeMethod(
                relay.get(),
                [this, alive, closed, relay, done, outcome = std::move(outcome)] {
                    if (!*alive) return closed(done);
                    finished(done, outcome());
                    next();
                },
                Qt::QueuedConnection);
        };
        QFuture<void> f;
        try {
            f = e.step();
        } catch (...) {
            answer([error = std::current_exception()] { return error; });
            return;
        }
        f.then(_relay.get(), [answer](QFuture<void> r) {
             answer([r]() mutable -> std::exception_ptr {
                 try {
                     r.waitForFinished();
                 } catch (...) {
                     return std::current_exception();
                 }
                 return nullptr;
             });
         }).onCanceled(_relay.get(), [answer] {
            answer([] { return std::make_exception_ptr(std::runtime_error("step cancelled")); });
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
