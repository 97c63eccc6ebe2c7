#pragma once
// The three timecode settings, each an observable holder kept in the preference store:
//   TimecodeTransportSelection ("tc-transport"): which input drives the running timecode;
//   TimecodeSource ("tc-source"): the one Art-Net sender accepted, empty for any;
//   TimecodeDropout ("tc-dropout-behavior"): what a show chasing timecode does when it drops.
// Each starts at its default, reads the stored value on the next turn (UI thread), and its
// setter changes the state first and then stores; a failed read or write is logged at level
// error and never undoes the state.

#include "Providers/core/state_container.h"

#include <QObject>
#include <QString>
#include <optional>

namespace kl {

enum class TimecodeTransport { artnet, midi };
QString toString(TimecodeTransport t); // "TimecodeTransport.artnet"
QString nameOf(TimecodeTransport t);   // "artnet"

// What a chasing show does when timecode drops out (read by the show player).
enum class TimecodeDropoutBehavior { hold, freeRun, stop };
QString nameOf(TimecodeDropoutBehavior b);
std::optional<TimecodeDropoutBehavior> dropoutBehaviorFromName(const QString& name);

class TimecodeTransportSelection : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool midi READ isMidi NOTIFY changed)
public:
    TimecodeTransportSelection();
    TimecodeTransport state() const { return _state; }
    bool isMidi() const { return _state == TimecodeTransport::midi; }
    void setTransport(TimecodeTransport t);
signals:
    void changed();

private:
    void load();
    TimecodeTransport _state = TimecodeTransport::artnet;
    bool _touched = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class TimecodeSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString source READ state NOTIFY changed)
public:
    TimecodeSource();
    QString state() const { return _state; }
    Q_INVOKABLE void setSource(const QString& s);
signals:
    void changed();

private:
    void load();
    QString _state;
    bool _touched = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class TimecodeDropout : public QObject {
    Q_OBJECT
public:
    TimecodeDropout();
    TimecodeDropoutBehavior state() const { return _state; }
    void setBehavior(TimecodeDropoutBehavior b);
signals:
    void changed();

private:
    void load();
    TimecodeDropoutBehavior _state = TimecodeDropoutBehavior::freeRun;
    bool _touched = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern Provider<TimecodeTransportSelection> timecodeTransportSelectionProvider;
extern Provider<TimecodeSource> timecodeSourceProvider;
extern Provider<TimecodeDropout> timecodeDropoutProvider;

// Reading and writing one preference with the error text QSettings gives (shared with the
// MIDI holders): none when it worked.
std::optional<QString> preferenceReadError();
std::optional<QString> storePreference(const QString& key, const QVariant& value);
std::optional<QString> removePreference(const QString& key);

} // namespace kl
