#pragma once
// The asynchronous hooks run when the main window closes. A hook is identified by its owner
// (the object whose method it binds), so registering the same owner's hook twice and
// unregistering it by owner behave as for one hook.
//
//   kl::AppShutdownHooks::registerHook(this, [this] { return disconnectAll(); });
//   kl::AppShutdownHooks::unregisterHook(this);
//
// runAll calls each hook in order and waits for it at most 2 s; errors are ignored.

#include <QFuture>
#include <functional>
#include <vector>

namespace kl {

class AppShutdownHooks {
public:
    using Hook = std::function<QFuture<void>()>;

    static void registerHook(const void* owner, Hook hook);
    static void unregisterHook(const void* owner);
    static std::size_t count();
    static void clear(); // tests

    // Completes when every hook has finished or timed out.
    static QFuture<void> runAll();

    static constexpr int hookTimeoutMs = 2000;
};

// Waits for a future at most timeoutMs on the application clock; the result completes when
// the future finishes (successfully or not) or the time passes, whichever comes first.
QFuture<void> waitAtMost(QFuture<void> future, int timeoutMs);

} // namespace kl

namespace kl {
// How the local database is closed at exit; the database owner installs it when it opens.
// Unset, closing fails (there is no database to close).
std::function<QFuture<void>()>& databaseCloseOnExit();

// The exit handling of the main window: every hook, then the database close (at most 2 s,
// failures logged as "Database close on exit failed: " under "Shutdown"); then exit.
QFuture<void> runExitSequence();
} // namespace kl
