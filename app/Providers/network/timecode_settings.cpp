/*
 * Keeps the timecode settings in the preference store behind holders that share one pattern. Each
 * constructor schedules load() for the next clock turn, and load() adopts a stored value only if
 * one exists and no setter has run. Setters mark the holder touched, publish a change and then
 * write. The enum settings are stored under the text from nameOf(), so renaming a value there
 * affects what earlier stored preferences mean. The preference helpers turn the QSettings status
 * into an optional error text for the callers to log.
 */
#include "Providers/network/timecode_settings.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"

namespace kl {

QString nameOf(TimecodeTransport t) {
    return t == TimecodeTransport::midi ? QStringLiteral("midi") : QStringLiteral("artnet");
}
QString toString(TimecodeTransport t) {
    return QStringLiteral("TimecodeTransport.") + nameOf(t);
}

QString nameOf(TimecodeDropoutBehavior b) {
    switch (b) {
    case TimecodeDropoutBehavior::hold:
        return QStringLiteral("hold");
    case TimecodeDropoutBehavior::freeRun:
        return QStringLiteral("freeRun");
    case TimecodeDropoutBehavior::stop:
        return QStringLiteral("stop");
    }
    return {};
}

// Compares against nameOf() for each listed value, so a new enumerator must join this list to be
// read back. The match is exact, and an unknown name gives nullopt.
std::optional<TimecodeDropoutBehavior> dropoutBehaviorFromName(const QString& name) {
    for (auto b : {TimecodeDropoutBehavior::hold, TimecodeDropoutBehavior::freeRun,
                   TimecodeDropoutBehavior::stop})
        if (nameOf(b) == name) return b;
    return std::nullopt;
}

namespace {
QString statusText(QSettings::Status s) {
    return s == QSettings::AccessError ? QStringLiteral("the preference file cannot be accessed")
                                       : QStringLiteral("the preference file is malformed");
}

// Runs fn on the next turn of the clock unless the holder is gone.
void later(const std::shared_ptr<bool>& alive, std::function<void()> fn) {
    // The callback holds a share of its own timer, which keeps it alive after this function
    // returns; the reset after firing breaks that cycle.
    auto timer = std::make_shared<Timer>();
    std::weak_ptr<bool> weak = alive;
    *timer = clock().singleShot(Micros(0), [weak, fn, timer]() mutable {
        if (weak.lock()) fn();
        timer.reset();
    });
}

void logError(const char* name, const QString& text) {
    Logs::error.print(text, {.name = QLatin1String(name)});
}
} // namespace

// The status belongs to the whole settings object, not to one key, so an earlier failure with
// another key is reported here too.
std::optional<QString> preferenceReadError() {
    auto& p = preferences();
    if (p.status() != QSettings::NoError) return statusText(p.status());
    return std::nullopt;
}

std::optional<QString> storePreference(const QString& key, const QVariant& value) {
    auto& p = preferences();
    p.setValue(key, value);
    // setValue() alone may leave the change in memory; syncing now lets a write error show in the
    // status checked next.
    p.sync();
    if (p.status() != QSettings::NoError) return statusText(p.status());
    return std::nullopt;
}

std::optional<QString> removePreference(const QString& key) {
    auto& p = preferences();
    p.remove(key);
    p.sync();
    if (p.status() != QSettings::NoError) return statusText(p.status());
    return std::nullopt;
}

// ---- transport ------------------------------------------------------------------------------

TimecodeTransportSelection::TimecodeTransportSelection() {
    later(_alive, [this] { load(); });
}

void TimecodeTransportSelection::load() {
    if (auto e = preferenceReadError())
        return logError("TimecodeTransport", QStringLiteral("Failed to load tc-transport: ") + *e);
    const QVariant v = preferences().value(QStringLiteral("tc-transport"));
    // A setter that ran before the read wins: the user's choice is newer than the stored one.
    if (!v.isValid() || _touched) return;
    // Any stored text other than "midi" selects Art-Net, so an unknown value is not an error.
    const auto t =
        v.toString() == QLatin1String("midi") ? TimecodeTransport::midi : TimecodeTransport::artnet;
    if (t == _state) return;
    _state = t;
    emit changed();
}

void TimecodeTransportSelection::setTransport(TimecodeTransport t) {
    // Set even when t equals the current state. With "midi" stored, choosing Art-Net before load()
    // has run changes nothing and emits nothing, yet load() must not switch to MIDI afterwards.
    _touched = true;
    if (t != _state) {
        _state = t;
        emit changed();
    }
    // Written even without a state change, because the stored value may still differ from the
    // state.
    if (auto e = storePreference(QStringLiteral("tc-transport"), nameOf(t)))
        logError("TimecodeTransport", QStringLiteral("Failed to persist tc-transport: ") + *e);
}

// ---- source ---------------------------------------------------------------------------------

TimecodeSource::TimecodeSource() {
    later(_alive, [this] { load(); });
}

void TimecodeSource::load() {
    if (auto e = preferenceReadError())
        return logError("TimecodeSource", QStringLiteral("Failed to load tc-source: ") + *e);
    const QVariant v = preferences().value(QStringLiteral("tc-source"));
    if (!v.isValid() || _touched || v.toString() == _state) return;
    _state = v.toString();
    emit changed();
}

void TimecodeSource::setSource(const QString& s) {
    _touched = true;
    if (s != _state) {
        _state = s;
        emit changed();
    }
    if (auto e = storePreference(QStringLiteral("tc-source"), s))
        logError("TimecodeSource", QStringLiteral("Failed to persist tc-source: ") + *e);
}

// ---- dropout --------------------------------------------------------------------------------

TimecodeDropout::TimecodeDropout() {
    later(_alive, [this] { load(); });
}

void TimecodeDropout::load() {
    if (auto e = preferenceReadError())
        return logError("TimecodeDropout",
                        QStringLiteral("Failed to load tc-dropout-behavior: ") + *e);
    const QVariant v = preferences().value(QStringLiteral("tc-dropout-behavior"));
    if (!v.isValid() || _touched) return;
    // An unknown stored name is ignored without a log entry, and the current behavior stays.
    const auto b = dropoutBehaviorFromName(v.toString());
    if (!b || *b == _state) return;
    _state = *b;
    emit changed();
}

void TimecodeDropout::setBehavior(TimecodeDropoutBehavior b) {
    _touched = true;
    if (b != _state) {
        _state = b;
        emit changed();
    }
    if (auto e = storePreference(QStringLiteral("tc-dropout-behavior"), nameOf(b)))
        logError("TimecodeDropout", QStringLiteral("Failed to persist tc-dropout-behavior: ") + *e);
}

// A holder just created still has its default, so readers must also follow changed to learn the
// stored value.
Provider<TimecodeTransportSelection> timecodeTransportSelectionProvider{
    "timecodeTransportSelectionProvider",
    [](Ref&) { return std::make_shared<TimecodeTransportSelection>(); }};
Provider<TimecodeSource> timecodeSourceProvider{
    "timecodeSourceProvider", [](Ref&) { return std::make_shared<TimecodeSource>(); }};
Provider<TimecodeDropout> timecodeDropoutProvider{
    "timecodeDropoutProvider", [](Ref&) { return std::make_shared<TimecodeDropout>(); }};

} // namespace kl
