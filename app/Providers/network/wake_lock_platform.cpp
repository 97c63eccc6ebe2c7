// Platform wake lock.
//  - Windows: SetThreadExecutionState keeps the system (and the display) awake. The state
//    belongs to the calling thread, so both calls are made on the UI thread.
//  - Linux: an inhibitor lock of the login manager ("sleep:idle", mode "block") taken over the
//    system bus; the lock is held as long as its file descriptor stays open.
//  - Elsewhere: nothing is done.
#include "Providers/network/wake_lock_coordinator.h"

#include "Controllers/Helpers/future_helpers.h"

#include <QPromise>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#if defined(Q_OS_LINUX) && defined(KL_HAVE_QTDBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <memory>
#endif

namespace kl {

namespace {
[[maybe_unused]] QFuture<void> failed(const QString& text) {
    return failedFuture<void>(std::runtime_error(text.toStdString()));
}

#if defined(Q_OS_LINUX) && defined(KL_HAVE_QTDBUS)
// The inhibitor descriptor; closing it (dropping the object) ends the inhibition.
std::unique_ptr<QDBusUnixFileDescriptor>& inhibitor() {
    static std::unique_ptr<QDBusUnixFileDescriptor> fd;
    return fd;
}
// Bumped on every disable, so an answer that arrives after a disable is dropped.
int& generation() {
    static int g = 0;
    return g;
}
#endif
} // namespace

QString PlatformWakeLock::mechanism() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows-execution-state");
#elif defined(Q_OS_LINUX) && defined(KL_HAVE_QTDBUS)
    return QStringLiteral("logind-inhibit");
#else
    return QStringLiteral("none");
#endif
}

QFuture<void> PlatformWakeLock::enable() {
#if defined(Q_OS_WIN)
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) == 0)
        return failed(QStringLiteral("SetThreadExecutionState failed"));
    return readyFuture();
#elif defined(Q_OS_LINUX) && defined(KL_HAVE_QTDBUS)
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return failed(QStringLiteral("system bus not available"));
    auto msg = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    msg << QStringLiteral("sleep:idle") << QStringLiteral("Kelvora")
        << QStringLiteral("DMX output is running") << QStringLiteral("block");
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto future = promise->future();
    const int gen = generation();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [promise, gen](QDBusPendingCallWatcher* w) {
                         QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                         w->deleteLater();
                         if (reply.isError()) {
                             promise->setException(std::make_exception_ptr(
                                 std::runtime_error(reply.error().message().toStdString())));
                         } else if (gen == generation()) {
                             inhibitor() = std::make_unique<QDBusUnixFileDescriptor>(reply.value());
                         }
                         promise->finish();
                     });
    return future;
#else
    return readyFuture();
#endif
}

QFuture<void> PlatformWakeLock::disable() {
#if defined(Q_OS_WIN)
    if (SetThreadExecutionState(ES_CONTINUOUS) == 0)
        return failed(QStringLiteral("SetThreadExecutionState failed"));
    return readyFuture();
#elif defined(Q_OS_LINUX) && defined(KL_HAVE_QTDBUS)
    ++generation();
    inhibitor().reset();
    return readyFuture();
#else
    return readyFuture();
#endif
}

} // namespace kl
