#pragma once
// What the parts of the settings page's state share, in its files only: its logger, the text of
// a failed call, the home cards' order, the timecode dropout choices and a choice list's
// labels.

#include "Pages/Settings/user_settings.h"

#include "Controllers/Helpers/logs.h"
#include "Providers/network/timecode_settings.h"

#include <QFuture>
#include <QStringList>
#include <optional>

namespace kl::user_settings_parts {

inline const LogArgs settingsLog{.name = QStringLiteral("UserSettings")};

// The text of the error being handled; called only inside a catch block.
inline QString caughtErrorText() {
    try {
        throw;
    } catch (const std::exception& e) {
        const QString t = QString::fromUtf8(e.what());
        return t.isEmpty() ? QStringLiteral("unknown error") : t;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

inline QString errorText(QFuture<void> f) {
    try {
        f.waitForFinished();
        return {};
    } catch (...) {
        return caughtErrorText();
    }
}

template <class T> QString errorText(QFuture<T>& f, std::optional<T>& out) {
    try {
        out = f.result();
        return {};
    } catch (...) {
        return caughtErrorText();
    }
}

inline bool newestFirst(const HomePreview& a, const HomePreview& b) {
    const DateTime zero = DateTime::utc(0);
    return b.updatedOn.value_or(zero) < a.updatedOn.value_or(zero);
}

inline const TimecodeDropoutBehavior kDropouts[] = {
    TimecodeDropoutBehavior::hold, TimecodeDropoutBehavior::freeRun, TimecodeDropoutBehavior::stop};
inline const char* const kDropoutExplanations[] = {
    "Freeze the show on its current look until timecode comes back, then continue. Lights "
    "stop when the audio stops.",
    "Keep the show running at normal speed and re-sync when timecode returns. Never stalls a "
    "live show.",
    "Halt and reset the show on a sustained dropout."};

// The labels of a list of choices, in their order, for a drop-down.
template <class Choices> QStringList labelsOf(const Choices& choices) {
    QStringList out;
    for (const auto& c : choices)
        out << c.label;
    return out;
}

} // namespace kl::user_settings_parts
