#include "Controllers/Helpers/logs.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace kl {

const LogMember Logs::verbose{"verbose", "37", LogLevel::verbose};
const LogMember Logs::debug{"debug", "36", LogLevel::debug};
const LogMember Logs::info{"info", "34", LogLevel::info};
// Completion messages: green, reported at info level.
const LogMember Logs::success{"success", "32", LogLevel::info};
const LogMember Logs::warn{"warn", "33", LogLevel::warn};
const LogMember Logs::error{"error", "31", LogLevel::error};

namespace {
std::atomic<int> g_minVerbosity{static_cast<int>(LogLevel::info)};
std::mutex g_sinkMutex;

void defaultSink(const LogRecord& r) {
    QString line = QStringLiteral("[%1] %2").arg(r.name, r.text);
    if (!r.error.isEmpty()) line += QStringLiteral(" | ") + r.error;
    if (!r.stackTrace.isEmpty()) line += QStringLiteral("\n") + r.stackTrace;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}

Logs::Sink& sinkSlot() {
    static Logs::Sink s = defaultSink;
    return s;
}
} // namespace

int severityOf(LogLevel level) {
    switch (static_cast<int>(level)) {
    case 0:
        return 400;
    case 1:
        return 500;
    case 2:
        return 800;
    case 3:
        return 900;
    case 4:
        return 1000;
    default:
        return 9999;
    }
}

QString toString(LogLevel level) {
    static const char* names[] = {"verbose", "debug", "info", "warn", "error", "none"};
    return QStringLiteral("LogLevel.") + QString::fromLatin1(names[static_cast<int>(level)]);
}

QString LogMember::toString() const {
    return QStringLiteral("Logs.") + QString::fromLatin1(_name);
}

bool LogMember::enabled() const {
    return static_cast<int>(_level) >= g_minVerbosity.load();
}

void LogMember::print(const QString& message, const LogArgs& args) const {
    if (!enabled()) return;
    LogRecord r;
    r.message = message;
    r.text = QStringLiteral("\x1b[") + QString::fromLatin1(_colorCode) + QStringLiteral("m\t") +
             message + QStringLiteral("\x1b[0m");
    r.name = args.name;
    r.time = QDateTime::currentDateTime();
    r.severity = severityOf(_level);
    r.error = args.error;
    r.stackTrace = args.stackTrace;
    Logs::Sink sink;
    {
        std::lock_guard lock(g_sinkMutex);
        sink = sinkSlot();
    }
    if (sink) sink(r);
}

LogLevel Logs::minVerbosity() {
    return static_cast<LogLevel>(g_minVerbosity.load());
}

void Logs::setMinVerbosity(LogLevel level) {
    g_minVerbosity = static_cast<int>(level);
}

Logs::Sink Logs::setSink(Sink sink) {
    std::lock_guard lock(g_sinkMutex);
    Sink previous = sinkSlot();
    sinkSlot() = sink ? std::move(sink) : Sink(defaultSink);
    return previous;
}

} // namespace kl
