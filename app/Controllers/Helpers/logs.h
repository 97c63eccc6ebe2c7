#pragma once
// The one logger of the application.
//
//   kl::Logs::warn.print("Could not open", {.error = e.what(), .name = "Database"});
//   if (kl::Logs::debug.enabled()) { ...build an expensive message... }
//
// A process-wide minimum level filters every call (info at start; start-up sets none, so the
// shipped application writes nothing). Records go to the developer log: a sink that tests can
// replace, by default standard error.

#include <QDateTime>
#include <QString>
#include <functional>
#include <string>

namespace kl {

enum class LogLevel { verbose = 0, debug = 1, info = 2, warn = 3, error = 4, none = 5 };

// Severity number of a level, chosen by its index.
int severityOf(LogLevel level);
QString toString(LogLevel level); // "LogLevel.info"

struct LogArgs {
    QString error; // the error's text, empty for none
    QString name = QStringLiteral("Kelvora");
    QString stackTrace; // empty for none
};

struct LogRecord {
    QString text; // ESC "[" colour "m" TAB message ESC "[0m"
    QString message;
    QString name;
    QDateTime time; // local time of the call
    int severity = 0;
    QString error;
    QString stackTrace;
};

class LogMember {
public:
    constexpr LogMember(const char* memberName, const char* colorCode, LogLevel level)
        : _name(memberName), _colorCode(colorCode), _level(level) {}

    const char* colorCode() const { return _colorCode; }
    LogLevel level() const { return _level; }
    QString toString() const; // "Logs.warn"

    bool enabled() const;
    void print(const QString& message, const LogArgs& args = {}) const;
    void print(const std::string& message, const LogArgs& args = {}) const {
        print(QString::fromStdString(message), args);
    }
    void print(const char* message, const LogArgs& args = {}) const {
        print(QString::fromUtf8(message), args);
    }

    bool operator==(const LogMember& o) const { return this == &o; }

private:
    const char* _name;
    const char* _colorCode;
    LogLevel _level;
};

struct Logs {
    static const LogMember verbose;
    static const LogMember debug;
    static const LogMember info;
    static const LogMember success;
    static const LogMember warn;
    static const LogMember error;

    static LogLevel minVerbosity();
    static void setMinVerbosity(LogLevel level);

    using Sink = std::function<void(const LogRecord&)>;
    // Replaces the developer-log sink; returns the previous one. An empty sink restores the
    // default (standard error).
    static Sink setSink(Sink sink);
};

} // namespace kl
