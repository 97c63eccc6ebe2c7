#pragma once
// Keeps the machine awake while at least one part of the application asks for it.
//
// Holders name themselves with a tag ("dmx-output", "ota", "ble-admin-ota", "play-show",
// "queue-playback-midi"); the platform wake lock is turned on when the first tag arrives and
// off when the last one leaves. Tags are a set, not a count. UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <set>

namespace kl {

class WakelockCoordinator : public QObject {
    Q_OBJECT
public:
    // Each operation starts the platform call and returns its pending result; it may also
    // throw at once. Failures are logged, never raised.
    using Operation = std::function<QFuture<void>()>;

    WakelockCoordinator(Operation enable, Operation disable, QObject* parent = nullptr);

    void acquire(const QString& tag);
    void release(const QString& tag);

    bool isHeld(const QString& tag) const { return _tags.count(tag) != 0; }
    bool held() const { return !_tags.empty(); }
    const std::set<QString>& tags() const { return _tags; }

private:
    void safeToggle(const Operation& op, const QString& label);

    Operation _enable;
    Operation _disable;
    std::set<QString> _tags;
    // Last: a platform call may finish after the coordinator is gone.
    FutureGuard _guard;
};

// The platform wake lock: on Windows the thread execution state, on Linux an inhibitor lock of
// the login manager over the system bus; elsewhere the operations succeed and do nothing.
class PlatformWakeLock {
public:
    static QFuture<void> enable();
    static QFuture<void> disable();
    // Which mechanism this build uses ("windows-execution-state", "logind-inhibit", "none").
    static QString mechanism();
};

inline Provider<WakelockCoordinator> wakelockCoordinatorProvider{
    "wakelockCoordinatorProvider", [](Ref&) {
        return std::make_shared<WakelockCoordinator>(&PlatformWakeLock::enable,
                                                     &PlatformWakeLock::disable);
    }};

} // namespace kl
