#pragma once
// The application's guarded error zone. Work started from the application (timers, signal
// handlers, continuations) runs through guarded() so that an escaping exception reaches the
// zone handler instead of ending the process.

#include <exception>
#include <functional>
#include <string>

namespace kl {

using ZoneHandler = std::function<void(std::exception_ptr, const std::string& stackTrace)>;

// Replaces the zone handler; returns the previous one. The default handler logs
// "Global error: " under "Global".
ZoneHandler setZoneHandler(ZoneHandler handler);

// Hands an error to the zone handler.
void reportError(std::exception_ptr error, const std::string& stackTrace = {});

// Runs fn, sending anything it throws to the zone handler. Returns false when it threw.
bool guarded(const std::function<void()>& fn);

// The text of an exception (what() for std::exception, a fallback otherwise).
std::string errorText(std::exception_ptr error);

} // namespace kl
