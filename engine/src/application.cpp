#include "kl_application.h"

#include <QThread>
#include <cstdio>
#include <mutex>
#include <string>

namespace kl::engine {

namespace {
std::mutex g_handlerMutex;

UncaughtErrorHandler& handlerSlot() {
    static UncaughtErrorHandler h;
    return h;
}

std::string describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}
} // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    UncaughtErrorHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

void reportUncaughtError(std::exception_ptr error) {
    UncaughtErrorHandler h;
    {
        std::lock_guard lock(g_handlerMutex);
        h = handlerSlot();
    }
    if (h) {
        try {
            h(error);
            return;
        } catch (...) {
            // A failing handler falls back to standard error below.
        }
    }
    std::fprintf(stderr, "kelvora: uncaught error: %s\n", describe(error).c_str());
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        reportUncaughtError(std::current_exception());
        // On a worker's thread the error ends that worker's event loop, as an uncaught error
        // ends a worker: its owner sees it stop and starts a fresh one, rather than talking on
        // to one whose state the error left half-done. The UI thread goes on.
        if (QThread* current = QThread::currentThread(); current != thread()) current->exit(1);
        return false;
    }
}

} // namespace kl::engine
