/*
 * Turns the MIDI engine's state into the texts, flags and device list the sheet shows, and the
 * sheet's actions into engine calls. Apart from the ids being connected and a few flags about the
 * scan, nothing is stored: getters read the engine afresh after each changed(). Without an engine
 * they return fallbacks and actions skip it, but the pause and resume callbacks still run.
 */
#include "Pages/Settings/midi_ble_pairing_sheet.h"

#include "Providers/network/midi_engine.h"

#include <QCoreApplication>

namespace kl {

MidiBlePairingState::MidiBlePairingState(std::shared_ptr<MidiEngine> engine,
                                         std::function<void()> pauseDiscovery,
                                         std::function<void()> resumeDiscovery, QObject* parent)
    : QObject(parent), _engine(std::move(engine)), _pause(std::move(pauseDiscovery)),
      _resume(std::move(resumeDiscovery)) {
    if (_engine)
        connect(_engine.get(), &MidiEngine::stateChanged, this,
                &MidiBlePairingState::engineChanged);
}

MidiBlePairingState::~MidiBlePairingState() {
    // Not from inside the sheet's teardown: the scan stops and the discovery resumes right
    // after it, and always, even when the scan never started.
    std::weak_ptr<MidiEngine> engine = _engine;
    // Copies, because the queued call runs when this object is gone. It is posted to the
    // application, since calls queued to a destroyed object are dropped, and holds the engine
    // weakly so as not to prolong its life.
    auto resume = _resume;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [engine, resume] {
            if (auto e = engine.lock()) e->stopBleScan();
            if (resume) resume();
        },
        Qt::QueuedConnection);
}

void MidiBlePairingState::start() {
    if (_started) return;
    _started = true;
    if (_pause) _pause();
    if (_engine) _engine->startBleScan();
}

// Needed because engineChanged() starts a scan only when the radio turns on, not when a scan ends.
void MidiBlePairingState::scanAgain() {
    if (_engine) _engine->startBleScan();
}

void MidiBlePairingState::engineChanged() {
    if (!_engine) return;
    const auto& s = _engine->state();
    const bool on = s.bluetoothState == BluetoothRadioState::poweredOn;
    // Bluetooth switched on while the sheet is open: search without a tap.
    if (_started && on && (!_seenState || !_wasPoweredOn) && !s.scanning) _engine->startBleScan();
    // Recorded before start() too: if the radio was already on by then, start() begins the scan
    // itself and later notices do not repeat it.
    _seenState = true;
    _wasPoweredOn = on;
    emit changed();
}

void MidiBlePairingState::connectDevice(const QString& id) {
    if (!_engine || _connecting.count(id)) return;
    // Inserted before the call, so that even an immediate answer finds the id to erase. A second
    // tap on the same id meanwhile does nothing.
    _connecting.insert(id);
    emit changed();
    std::weak_ptr<bool> alive = _alive;
    _engine->connect(id, [this, alive, id](bool) {
        // _alive goes with this object, so a late answer stops here before touching any member.
        if (!alive.lock()) return;
        _connecting.erase(id);
        emit changed();
    });
}

QString MidiBlePairingState::statusText() const {
    if (!_engine) return QStringLiteral("Bluetooth is unavailable");
    const auto& s = _engine->state();
    switch (s.bluetoothState) {
    case BluetoothRadioState::poweredOn:
        return s.scanning ? QStringLiteral("Scanning for MIDI devices...")
                          : QStringLiteral("Bluetooth is on, not scanning");
    case BluetoothRadioState::poweredOff:
        return QStringLiteral("Bluetooth is off");
    case BluetoothRadioState::resetting:
        return QStringLiteral("Bluetooth is restarting...");
    case BluetoothRadioState::unauthorized:
        return QStringLiteral("Bluetooth permission was denied. Allow it in Settings.");
    case BluetoothRadioState::unknown:
        return QStringLiteral("Starting Bluetooth...");
    case BluetoothRadioState::unsupported:
        return QStringLiteral("Bluetooth MIDI is not supported on this device");
    }
    return QStringLiteral("Bluetooth is unavailable");
}

bool MidiBlePairingState::spinning() const {
    return _engine && _engine->state().bluetoothState == BluetoothRadioState::poweredOn &&
           _engine->state().scanning;
}

bool MidiBlePairingState::scanAgainShown() const {
    if (!_engine) return false;
    const auto& s = _engine->state();
    // An engine error offers the button even while the radio is not on.
    return !s.scanning && (s.bluetoothState == BluetoothRadioState::poweredOn || s.error);
}

QString MidiBlePairingState::error() const {
    return _engine ? _engine->errorText() : QString();
}

QVariantList MidiBlePairingState::devices() const {
    QVariantList out;
    if (!_engine) return out;
    for (const auto& d : _engine->state().devices) {
        if (d.type != QLatin1String("ble")) continue;
        out << QVariantMap{{QStringLiteral("id"), d.id},
                           {QStringLiteral("name"), d.name},
                           {QStringLiteral("connected"), d.connected},
                           {QStringLiteral("connecting"), connecting(d.id)}};
    }
    return out;
}

} // namespace kl
