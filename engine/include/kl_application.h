#pragma once
// The toolkit's application object of the process, with one addition: an exception that
// escapes an event handler (a queued call, a signal handler, a socket or timer event) is handed
// to the uncaught-error handler instead of ending the process (on a thread other than the UI
// thread it ends that thread's event loop instead, as an uncaught error ends a worker). The
// application library
// installs its guarded zone there for the whole run. Qt does not unwind through its own code
// by design; this is the one place it leaves to catch what got that far.

#include "kl_engine.h"

#include <QGuiApplication>
#include <exception>
#include <functional>

namespace kl::engine {

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Replaces the handler and returns the previous one. Without a handler the error is written
// to standard error. Any thread may report; the handler runs on the reporting thread.
KL_ENGINE_EXPORT UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);
KL_ENGINE_EXPORT void reportUncaughtError(std::exception_ptr error);

class KL_ENGINE_EXPORT GuardedApplication : public QGuiApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kl::engine
