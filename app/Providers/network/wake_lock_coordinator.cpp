/*
 * Turns a set of tags into single on and off calls of the platform operations. acquire() and
 * release() call safeToggle() only when the set stops or starts being empty, and safeToggle() logs
 * a failure however it arrives: thrown, already stored in the future, or later.
 */
#include "Providers/network/wake_lock_coordinator.h"

#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"

#include <exception>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("WakelockCoordinator");

void logFailure(const QString& label, const QString& error) {
    Logs::warn.print(QStringLiteral("WakelockCoordinator %1 failed: %2").arg(label, error),
                     {.name = kLogger});
}
} // namespace

WakelockCoordinator::WakelockCoordinator(Operation enable, Operation disable, QObject* parent)
    : QObject(parent), _enable(std::move(enable)), _disable(std::move(disable)) {}

void WakelockCoordinator::acquire(const QString& tag) {
    const bool wasEmpty = _tags.empty();
    const bool inserted = _tags.insert(tag).second;
    if (inserted && wasEmpty) safeToggle(_enable, QStringLiteral("enable"));
}

void WakelockCoordinator::release(const QString& tag) {
    // Tags "a", "a", "b" leave two entries: one release of "a" keeps the lock, and releasing "b"
    // then disables it. An unknown tag changes nothing.
    if (_tags.erase(tag) == 0) return;
    if (_tags.empty()) safeToggle(_disable, QStringLiteral("disable"));
}

void WakelockCoordinator::safeToggle(const Operation& op, const QString& label) {
    if (!op) return;
    QFuture<void> future;
    try {
        future = op();
    } catch (...) {
        logFailure(label, QString::fromStdString(errorText(std::current_exception())));
        return;
    }
    // A result that is already there is settled here, so its failure is logged before the caller
    // goes on.
    if (future.isFinished()) {
        try {
            future.waitForFinished(); // rethrows a stored failure
        } catch (...) {
            logFailure(label, QString::fromStdString(errorText(std::current_exception())));
        }
        return;
    }
    _guard.on(future)
        .onFailed(
            [label](const std::exception& e) { logFailure(label, QString::fromUtf8(e.what())); })
        .onFailed([label] { logFailure(label, QStringLiteral("unknown error")); });
}

} // namespace kl
