/*
 * Decides when a query's job runs and what its readers see of the outcome. A stream's change goes
 * through triggerChanged() to request(), which queues startJob(); the subclass ends the job with
 * finished() or failed().
 */
#include "Providers/patch/store_query.h"

#include <QMetaObject>

namespace kl {

StoreQueryBase::StoreQueryBase(std::vector<StreamTrigger> triggers)
    : _triggers(std::move(triggers)) {
    for (const auto& t : _triggers)
        connect(t.get(), &SnapshotStreamNotifier::changed, this, [this] { triggerChanged(); });
}

void StoreQueryBase::arm() {
    _armed = true;
    // The streams may already hold values and emit nothing more, so they are checked once here.
    triggerChanged();
}

void StoreQueryBase::triggerChanged() {
    if (!_armed) return;
    for (const auto& t : _triggers)
        if (t->hasError()) {
            _error = t->errorText().isEmpty() ? QStringLiteral("unknown error") : t->errorText();
            emit changed();
            return;
        }
    for (const auto& t : _triggers)
        if (!t->hasData()) return;
    request();
}

void StoreQueryBase::request() {
    if (_running) {
        _dirty = true;
        return;
    }
    if (_scheduled) return;
    _scheduled = true;
    // Values that arrive in the same turn of the event loop share one job.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _scheduled = false;
            _running = true;
            // Cleared before the job starts, so only changes during the job ask for another.
            _dirty = false;
            ++_runs;
            startJob();
        },
        Qt::QueuedConnection);
}

void StoreQueryBase::finished() {
    // Cleared first; otherwise the request() below would only set _dirty again and no job would
    // follow.
    _running = false;
    _hasValue = true;
    _error.clear();
    emit changed();
    if (_dirty) request();
}

void StoreQueryBase::failed(const QString& error) {
    _running = false;
    _error = error.isEmpty() ? QStringLiteral("unknown error") : error;
    emit changed();
    if (_dirty) request();
}

} // namespace kl
