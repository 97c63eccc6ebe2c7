#pragma once
// PersistQueue: the first-in-first-out queue of persistence steps of one editor. Steps run
// strictly one at a time in the order queued: a step starts only after the one before has
// finished, whoever asked (the editor's edits or a flush). UI thread only.
//
//   QFuture<void> done = queue.enqueue([=] { return store.batched(...); });
//   queue.flush();   // completes once every step queued so far has run
//
// A failing step is logged at level error with `errorText`, its own future fails with the
// step's error, `failed` is called, and the queue goes on with the next step. A step's answer
// (stored or failed) always comes from the event loop, never inside enqueue(), even when the
// step had ended before it was handed back.

#include "Controllers/Helpers/future_guard.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace kl {

class PersistQueue {
public:
    using Step = std::function<QFuture<void>()>;

    // `context` is the editor that owns the queue; it may go while a step still runs: the
    // queue's continuations run on a relay of the queue's own, which lives until the last of
    // them has run. `failed` runs on the UI thread after a failed step.
    PersistQueue(QObject* context, QString errorText,
                 std::function<void(std::exception_ptr)> failed = {});
    ~PersistQueue();

    QFuture<void> enqueue(Step step);
    // Completes when the queue has drained, the step in progress included.
    QFuture<void> flush();
    bool processing() const { return _running; }
    std::size_t pending() const { return _queue.size(); }
    // How many steps have ended (stored or failed) since the queue was made: a reader that
    // started before a step ended can tell that what it read may be stale.
    std::uint64_t stepsEnded() const { return _stepsEnded; }

private:
    struct Entry {
        Step step; // empty for a flush marker
        std::shared_ptr<QPromise<void>> done;
    };
    void next();
    void finished(const std::shared_ptr<QPromise<void>>& done, std::exception_ptr error);

    future_guard_detail::RelayPtr _relay = future_guard_detail::makeRelay();
    QString _errorText;
    std::function<void(std::exception_ptr)> _failed;
    std::deque<Entry> _queue;
    bool _running = false;
    std::uint64_t _stepsEnded = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The text of an exception for logs and messages.
QString describeError(std::exception_ptr e);

} // namespace kl
