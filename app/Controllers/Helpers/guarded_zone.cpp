/*
 * Catches exceptions at the edge of application work and passes them to one replaceable,
 * process-wide handler. guarded() catches, reportError() calls the current handler, and the
 * default handler logs the text that errorText() extracts. The mutex covers access to the handler
 * slot, not the handler's run.
 */
#include "Controllers/Helpers/guarded_zone.h"

#include "Controllers/Helpers/logs.h"

#include <cstdio>
#include <mutex>

namespace kl {

namespace {
std::mutex g_zoneMutex;

void defaultHandler(std::exception_ptr error, const std::string& stackTrace) {
    Logs::error.print(QStringLiteral("Global error: "),
                      {.error = QString::fromStdString(errorText(error)),
                       .name = QStringLiteral("Global"),
                       .stackTrace = QString::fromStdString(stackTrace)});
}

// The local static is built on first use, so it is ready even for a call made during static
// initialisation. Callers hold g_zoneMutex.
ZoneHandler& handlerSlot() {
    static ZoneHandler h = defaultHandler;
    return h;
}
} // namespace

ZoneHandler setZoneHandler(ZoneHandler handler) {
    std::lock_guard lock(g_zoneMutex);
    ZoneHandler previous = handlerSlot();
    // An empty handler restores the default, so the slot never holds a function that would throw
    // on being called.
    handlerSlot() = handler ? std::move(handler) : ZoneHandler(defaultHandler);
    return previous;
}

void reportError(std::exception_ptr error, const std::string& stackTrace) {
    ZoneHandler h;
    {
        // Copies under the lock and calls outside it: a handler that itself reports an error or
        // replaces the handler would otherwise lock the same mutex twice.
        std::lock_guard lock(g_zoneMutex);
        h = handlerSlot();
    }
    try {
        h(error, stackTrace);
    } catch (...) {
        // The zone handler itself must never take the application down; with the handler
        // broken, standard error is the one place left to say so.
        std::fprintf(stderr, "Global: the error handler failed: %s\n",
                     errorText(std::current_exception()).c_str());
    }
}

bool guarded(const std::function<void()>& fn) {
    try {
        // An empty function counts as success.
        if (fn) fn();
        return true;
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

std::string errorText(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined, so it is answered with an empty text first.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s;
    } catch (...) {
        return "unknown error";
    }
}

} // namespace kl
