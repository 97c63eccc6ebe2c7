/*
 * Runs the MIDI input stack on demand and forwards what it receives. Preferences are read first;
 * after that a change to the control switch or the timecode transport goes through reconcile,
 * which starts or releases the stack. Activation installs the library callbacks, lists the
 * devices, reopens remembered ones one by one, then arms the cabled retry and the Bluetooth scan.
 * State changes are made on a copy handed to setState, the single place that emits stateChanged.
 * Asynchronous steps share an epoch counter, raised on activation and on release, so an answer
 * belonging to an earlier run is recognised and dropped.
 */
#include "Providers/network/midi_engine.h"

#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "Providers/network/timecode_settings.h"

#include <QPromise>
#include <algorithm>

namespace kl {

namespace {
const QString kLog = QStringLiteral("MidiEngine");
// These keys name values already stored on users' machines; renaming one makes its saved setting
// read as the default.
const QString kPrefDevices = QStringLiteral("midi-connected-devices");
const QString kPrefBleDevices = QStringLiteral("midi-connected-ble-devices");
const QString kPrefChannel = QStringLiteral("midi-channel-filter");
const QString kPrefHold = QStringLiteral("midi-min-hold-ms");
const QString kPrefControl = QStringLiteral("midi-control-enabled");
const QString kPrefNetwork = QStringLiteral("midi-network-session");

void info(const QString& t) {
    Logs::info.print(t, {.name = kLog});
}
void warn(const QString& t, const QString& e = {}) {
    Logs::warn.print(t, {.error = e, .name = kLog});
}
void error(const QString& t, const QString& e) {
    Logs::error.print(t, {.error = e, .name = kLog});
}

// Input is what the engine listens to, so a device with 0 input ports, such as a pure output, has
// nothing to offer it.
bool hasSourcePort(const MidiLibraryDevice& d) {
    return d.inputPorts > 0;
}

QStringList sortedList(const std::set<QString>& s) {
    return QStringList(s.begin(), s.end());
}
} // namespace

std::vector<MidiDeviceRecord> MidiEngineState::connectedDevices() const {
    std::vector<MidiDeviceRecord> out;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(out),
                 [](const MidiDeviceRecord& d) { return d.connected; });
    return out;
}

// Only stores its arguments. Nothing runs until build(), and the library is not made before the
// first activation.
MidiEngine::MidiEngine(std::function<std::shared_ptr<MidiLibrary>()> makeLibrary,
                       std::shared_ptr<TimecodeTransportSelection> transport)
    : _makeLibrary(std::move(makeLibrary)), _transport(std::move(transport)) {}

MidiEngine::~MidiEngine() {
    dispose();
}

void MidiEngine::build() {
    if (_transport) {
        _tcWantsMidi = _transport->isMidi();
        // With this as the context object Qt drops the connection when the engine is destroyed;
        // the _disposed test covers an engine that is disposed but still held by someone.
        QObject::connect(_transport.get(), &TimecodeTransportSelection::changed, this, [this] {
            if (_disposed) return;
            _tcWantsMidi = _transport->isMidi();
            reconcile();
        });
    }
    // The hook hands back the future of releaseStack, which finishes once the open devices have
    // answered their disconnect.
    AppShutdownHooks::registerHook(this, [this] { return releaseStack(); });
    later(Micros(0), [this] { loadPrefs(); });
}

// Can run twice, first from the provider and then from the destructor; the second call returns at
// once. The state keeps its last values and no stateChanged is sent.
void MidiEngine::dispose() {
    if (_disposed) return;
    AppShutdownHooks::unregisterHook(this);
    releaseStack();
    _disposed = true;
    *_alive = false;
    _timers.clear();
}

// One-shot timer owned by the engine. Expired entries are swept out on each call so the list does
// not grow, and the weak pointer keeps fn from running on a destroyed engine. It says nothing
// about disposal or epoch, so fn must check those itself.
void MidiEngine::later(Micros delay, std::function<void()> fn) {
    std::weak_ptr<bool> alive = _alive;
    std::erase_if(_timers, [](const Timer& t) { return !t.active(); });
    _timers.push_back(clock().singleShot(delay, [alive, fn] {
        if (alive.lock()) fn();
    }));
}

// Equal states are dropped, so setting a value it already has emits nothing. Callers copy _state,
// edit the copy and pass it in; the copy must be taken after any call that itself changes _state,
// or that change is written back to the old value.
void MidiEngine::setState(MidiEngineState s) {
    if (_disposed || s == _state) return;
    _state = std::move(s);
    emit stateChanged();
}

// ---- preferences ----------------------------------------------------------------------------

void MidiEngine::loadPrefs() {
    if (!_disposed) {
        // When the preferences can't be read the defaults stay in force, and the waiters below
        // still run, so setters are not left hanging.
        if (auto e = preferenceReadError()) {
            warn(QStringLiteral("Failed to load MIDI prefs"), *e);
        } else {
            auto& p = preferences();
            const QStringList wanted = p.value(kPrefDevices).toStringList();
            const QStringList wantedBle = p.value(kPrefBleDevices).toStringList();
            _wanted = std::set<QString>(wanted.begin(), wanted.end());
            _wantedBle = std::set<QString>(wantedBle.begin(), wantedBle.end());
            auto s = _state;
            // Stored values are clamped like those from the setters: a stored channel of 20
            // becomes 16, a hold of -5 becomes 0.
            s.channelFilter = std::clamp(p.value(kPrefChannel, 0).toInt(), 0, 16);
            s.minHoldMs = std::clamp(p.value(kPrefHold, 100).toInt(), 0, 1000);
            s.controlEnabled = p.value(kPrefControl, false).toBool();
            s.networkSessionEnabled = p.value(kPrefNetwork, false).toBool();
            setState(std::move(s));
        }
    }
    // Set before the waiters run, so a waiter that calls afterPrefs again is executed directly
    // instead of being queued on a list nobody will run again.
    _prefsLoaded = true;
    auto waiters = std::move(_prefsWaiters);
    for (auto& w : waiters)
        w();
    // Comes after the waiters, so a control switch thrown before loading finished is already in
    // the state when activation is decided.
    if (!_disposed) reconcile();
}

// Holds back work until the stored preferences are in. A setter that ran earlier would have its
// new value overwritten by loadPrefs.
void MidiEngine::afterPrefs(std::function<void()> fn) {
    if (_prefsLoaded)
        fn();
    else
        _prefsWaiters.push_back(std::move(fn));
}

// A failed write is only logged; the new value stays in effect for this run.
void MidiEngine::savePref(const QString& key, const QVariant& value) {
    if (auto e = storePreference(key, value)) warn(QStringLiteral("Failed to save MIDI pref"), *e);
}

void MidiEngine::saveWanted() {
    savePref(kPrefDevices, sortedList(_wanted));
    savePref(kPrefBleDevices, sortedList(_wantedBle));
}

void MidiEngine::setControlEnabled(bool on) {
    afterPrefs([this, on] {
        if (_disposed) return;
        auto s = _state;
        s.controlEnabled = on;
        // The state must change before reconcile, since wantActive reads controlEnabled from it.
        setState(std::move(s));
        savePref(kPrefControl, on);
        reconcile();
    });
}

void MidiEngine::setChannelFilter(int channel) {
    afterPrefs([this, channel] {
        if (_disposed) return;
        auto s = _state;
        s.channelFilter = std::clamp(channel, 0, 16);
        // Kept apart because s is moved away on the next line; the clamped value is what gets
        // stored, not the argument.
        const int v = s.channelFilter;
        setState(std::move(s));
        savePref(kPrefChannel, v);
    });
}

void MidiEngine::setMinHoldMs(int ms) {
    afterPrefs([this, ms] {
        if (_disposed) return;
        auto s = _state;
        s.minHoldMs = std::clamp(ms, 0, 1000);
        const int v = s.minHoldMs;
        setState(std::move(s));
        savePref(kPrefHold, v);
    });
}

// ---- activation -----------------------------------------------------------------------------

void MidiEngine::reconcile() {
    if (!_active && wantActive())
        activate();
    else if (_active && !wantActive())
        deactivate();
}

void MidiEngine::activate() {
    if (_active) return;
    _active = true;
    // A new number for this run: if release left the epoch at 4, this run is 5, and callbacks
    // holding 3 or 4 see themselves as stale.
    const int epoch = ++_epoch;
    info(QStringLiteral("Activating MIDI engine"));
    // The library is made once and kept across release and reactivation. Without a factory, or
    // when the factory gives null, a FakeMidiLibrary takes its place, so _midi is non-null from
    // here on.
    if (!_midi) {
        _midi = _makeLibrary ? _makeLibrary() : nullptr;
        if (!_midi) _midi = std::make_shared<FakeMidiLibrary>();
        info(QStringLiteral("MIDI library: ") + _midi->backendName());
    }
    // Tried again on each activation until it succeeds once. Failure does not stop activation:
    // cabled devices work on, and scans are refused.
    if (!_bleTransportReady) {
        if (auto e = _midi->configureBleTransport())
            warn(QStringLiteral("BLE MIDI transport unavailable: ") + *e);
        else
            _bleTransportReady = true;
    }
    // releaseStack clears these handlers, so they are installed anew each time, and before the
    // first listing so that a change during it is noticed.
    _midi->onPacket([this](const MidiPacket& p) {
        if (_active && !_disposed) emit rawPacket(p);
    });
    _midi->onMessage([this](const MidiMessageEvent& e) {
        if (!_active || _disposed) return;
        emit message(e);
        recordMonitor(e);
    });
    _midi->onSetupChanged([this] {
        if (_active && !_disposed) onSetupChanged();
    });
    if (_bleTransportReady) {
        _midi->onRadioState([this](BluetoothRadioState r) {
            if (_disposed) return;
            // Losing the radio ends a running scan. This has to precede the copy of _state,
            // because stopScanNow sets scanning to false there and an older copy would put it back
            // to true.
            if (r != BluetoothRadioState::poweredOn && _scanRunning) stopScanNow();
            auto s = _state;
            s.bluetoothState = r;
            setState(std::move(s));
        });
    }
    auto s = _state;
    s.active = true;
    setState(std::move(s));
    // Timecode can start the stack before the preferences are loaded. Waiting here means the
    // remembered ids are known when the devices are first listed.
    afterPrefs([this, epoch] { afterActivationPrefs(epoch); });
}

// The steps are chained because each uses the one before: reconnecting walks the devices just
// listed, and the Bluetooth scan comes last, after remembered devices already in the list have had
// a direct attempt.
void MidiEngine::afterActivationPrefs(int epoch) {
    if (stale(epoch)) return;
    // This platform offers no network MIDI session: networkSessionEnabled only mirrors the
    // preference.
    refreshDevices([this, epoch] {
        if (stale(epoch)) return;
        reconnectWanted([this, epoch] {
            if (stale(epoch)) return;
            retryWantedLater();
            scanForRememberedBle();
        });
    });
}

// Releases first, which raises the epoch, so a late device list can't refill the state emptied
// here. The user's settings, such as channel filter and hold, are kept for the next activation.
void MidiEngine::deactivate() {
    if (!_active) return;
    releaseStack();
    auto s = _state;
    s.active = false;
    s.devices.clear();
    s.scanning = false;
    s.bluetoothState = BluetoothRadioState::unknown;
    s.lastMessage.reset();
    s.error.reset();
    setState(std::move(s));
}

// Stops callbacks, timers and scan, then disconnects the open devices. It leaves _state alone, so
// it serves deactivate, dispose and the shutdown hook alike. The returned future is finished at
// once when the stack was not running.
QFuture<void> MidiEngine::releaseStack() {
    if (!_active) return readyFuture();
    // Both are changed before the library is touched, so a callback that arrives during the
    // teardown already finds the run over.
    _active = false;
    ++_epoch;
    info(QStringLiteral("Deactivating MIDI engine"));
    // Attempts still in flight may answer late or not at all; clearing the set lets the next
    // activation try the same ids again.
    _connecting.clear();
    _reconnectScanTimer.cancel();
    _retryTimer.cancel();
    _retryAttempt = 0;
    _uiScan = _reconnectScan = _scanStarting = false;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    if (_midi) {
        _midi->onPacket({});
        _midi->onMessage({});
        _midi->onSetupChanged({});
        _midi->onRadioState({});
        try {
            if (_scanRunning) {
                _midi->stopScanning([](std::optional<QString>) {}); // errors ignored
                _scanRunning = false;
            }
            std::vector<QString> ids;
            for (const auto& d : _lastDevices)
                if (d.connected()) ids.push_back(d.id);
            // Shared countdown over the disconnect answers: with two open devices it goes 2, 1, 0
            // and the last answer finishes the future, whether or not it carried an error. With
            // none open no answer would come, so the future is finished directly.
            auto remaining = std::make_shared<std::size_t>(ids.size());
            if (ids.empty()) promise->finish();
            for (const QString& id : ids) {
                // Captures nothing of the engine, because the answer may come after the engine is
                // gone.
                _midi->disconnect(id, [remaining, promise](std::optional<QString> e) {
                    if (e) warn(QStringLiteral("MIDI disconnect failed: ") + *e);
                    if (--*remaining == 0) promise->finish();
                });
            }
        } catch (const std::exception& e) {
            warn(QStringLiteral("MIDI teardown failed: ") + QString::fromUtf8(e.what()));
            promise->finish();
        }
    } else {
        promise->finish();
    }
    _lastDevices.clear();
    return done;
}

// ---- devices --------------------------------------------------------------------------------

void MidiEngine::refreshDevices(Done done) {
    auto finish = [done] {
        if (done) done();
    };
    if (!_midi || !_active) return finish();
    const int epoch = _epoch;
    std::weak_ptr<bool> alive = _alive;
    _midi->listDevices([this, alive, epoch, finish](auto list, std::optional<QString> err) {
        if (!alive.lock()) return;
        if (err) {
            error(QStringLiteral("MIDI device scan failed"), *err);
            if (!_disposed) {
                auto s = _state;
                s.error = QStringLiteral("Device scan failed: ") + *err;
                setState(std::move(s));
            }
            return finish();
        }
        if (stale(epoch)) return finish();
        // Keeps the unfiltered list, as releaseStack reads from it which devices to disconnect.
        _lastDevices = list.value_or(std::vector<MidiLibraryDevice>{});
        std::vector<MidiDeviceRecord> records;
        for (const auto& d : _lastDevices) {
            // A device without inputs is hidden unless it is connected or Bluetooth. A cabled
            // output with 0 input ports is left out, while a Bluetooth device reporting 0 ports
            // stays and can be switched on.
            if (!hasSourcePort(d) && !d.connected() && d.kind != QLatin1String("ble")) continue;
            auto named = _endpointNames.find(d.id);
            records.push_back({d.connected(), d.id,
                               named != _endpointNames.end() ? named->second : d.name, d.kind});
        }
        // Sorts by name without regard to case; the stable sort keeps devices of the same name in
        // the library's order, so they don't swap places between refreshes.
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return a.name.toLower() < b.name.toLower();
        });
        QStringList parts;
        for (const auto& r : records)
            parts << r.name + QStringLiteral(" [") + r.type +
                         (r.connected ? QStringLiteral(", connected") : QString()) + ']';
        auto s = _state;
        s.devices = std::move(records);
        setState(std::move(s));
        info(QStringLiteral("MIDI devices: ") +
             (parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "))));
        refreshEndpointNames();
        finish();
    });
}

void MidiEngine::refreshEndpointNames() {
    // This platform supplies no friendly endpoint names (the fetch answers an empty map), so
    // device names stay as the library gives them.
    if (_endpointNamesInFlight) return;
}

void MidiEngine::connect(const QString& id, std::function<void(bool)> done) {
    connectById(id, true, std::move(done));
}

// Lists the devices afresh, connects the one with this id and, if remember is set, stores it as
// wanted. Reconnects pass false, since their ids are already stored. A second call for an id still
// being connected answers false at once and leaves the first attempt running.
void MidiEngine::connectById(const QString& id, bool remember, std::function<void(bool)> done) {
    auto answer = [done](bool ok) {
        if (done) done(ok);
    };
    if (!_midi || !_active || _connecting.count(id)) return answer(false);
    _connecting.insert(id);
    const int epoch = _epoch;
    // Snapshot of the switch-off count. If it is 0 here and disconnect raises it to 1 while the
    // link forms, the later comparison 1 != 0 shows that the user changed their mind.
    const int withdrawals = withdrawalsOf(id);
    std::weak_ptr<bool> alive = _alive;
    // Every ending on a living engine goes through finish, directly or by way of fail. An id left
    // in _connecting would block further attempts for the rest of the run.
    auto finish = [this, alive, id, answer](bool ok) {
        if (alive.lock()) _connecting.erase(id);
        answer(ok);
    };
    auto fail = [this, alive, finish](const QString& e) {
        if (!alive.lock()) return finish(false);
        error(QStringLiteral("MIDI connect failed"), e);
        if (!_disposed) {
            auto s = _state;
            s.error = QStringLiteral("Connect failed: ") + e;
            setState(std::move(s));
        }
        finish(false);
    };
    _midi->listDevices([=, this](auto list, std::optional<QString> err) {
        if (!alive.lock()) return answer(false);
        if (err) return fail(*err);
        if (stale(epoch)) return finish(false);
        _lastDevices = list.value_or(std::vector<MidiLibraryDevice>{});
        auto it = std::find_if(_lastDevices.begin(), _lastDevices.end(),
                               [&](const MidiLibraryDevice& d) { return d.id == id; });
        if (it == _lastDevices.end()) {
            auto s = _state;
            s.error = QStringLiteral("Device no longer available");
            setState(std::move(s));
            return finish(false);
        }
        // A copy, because _lastDevices is replaced by other refreshes before the connection
        // answers.
        const MidiLibraryDevice device = *it;
        // Shared ending for a new link and for a device found already open. The checks run from
        // destroyed engine to error, stale run and switch-off before anything is remembered.
        auto connected = [=, this](std::optional<QString> e) {
            if (!alive.lock()) return answer(false);
            if (e) return fail(*e);
            if (stale(epoch)) return finish(false);
            if (withdrawalsOf(id) != withdrawals) {
                // Switched off while the link formed: the last word is the user's.
                if (!device.connected())
                    _midi->disconnect(id, [](std::optional<QString> de) {
                        if (de) warn(QStringLiteral("MIDI disconnect failed: ") + *de);
                    });
                refreshDevices();
                return finish(false);
            }
            if (remember) {
                _wanted.insert(id);
                if (device.kind == QLatin1String("ble")) _wantedBle.insert(id);
                saveWanted();
            }
            info(QStringLiteral("Connected MIDI device \"") + device.name + '"');
            auto s = _state;
            s.error.reset();
            setState(std::move(s));
            refreshDevices();
            finish(true);
        };
        // Already open: no library call is needed, but the device is still remembered and an old
        // error cleared.
        if (device.connected()) return connected(std::nullopt);
        connectWithRetry(device, epoch, withdrawals, 0, [=, this](std::optional<QString> e) {
            // An empty error text is the marker connectWithRetry uses for an abandoned attempt, so
            // it ends without a message to the user.
            if (e && e->isEmpty()) return finish(false); // abandoned: released or switched off
            connected(e);
        });
    });
}

// Makes up to three attempts, and only for a Bluetooth device whose error contains "Unreachable".
// Attempt 0 fails, wait 500 ms; attempt 1 fails, wait 1000 ms; attempt 2 fails and its error is
// passed on. Other errors are passed on straight away.
void MidiEngine::connectWithRetry(const MidiLibraryDevice& device, int epoch, int withdrawals,
                                  int attempt, std::function<void(std::optional<QString>)> done) {
    std::weak_ptr<bool> alive = _alive;
    _midi->connect(device.id, [=, this](std::optional<QString> e) {
        if (!alive.lock()) return done(QString());
        if (!e) return done(std::nullopt);
        const bool retry = device.kind == QLatin1String("ble") &&
                           e->contains(QLatin1String("Unreachable")) &&
                           attempt < kBleConnectRetries;
        if (!retry) return done(e);
        const int n = attempt + 1;
        warn(QStringLiteral("BLE MIDI connect attempt %1 to \"%2\" did not form a link (%3); "
                            "retrying")
                 .arg(n)
                 .arg(device.name, *e));
        // The attempt limit above keeps this index inside the two-entry delay table.
        later(kBleConnectRetryDelays[attempt], [=, this] {
            // The wait leaves time for a release or a switch-off, so both are checked again before
            // the next try.
            if (stale(epoch) || withdrawalsOf(device.id) != withdrawals) return done(QString());
            connectWithRetry(device, epoch, withdrawals, n, done);
        });
    });
}

// Forgets the device first, even when the stack is off, so it is not reconnected later. Raising
// the count comes before the library is asked, which makes a connection still forming undo itself.
void MidiEngine::disconnect(const QString& id, Done done) {
    ++_withdrawals[id];
    _wanted.erase(id);
    _wantedBle.erase(id);
    saveWanted();
    auto finish = [done] {
        if (done) done();
    };
    if (_disposed || !_midi || !_active) return finish();
    std::weak_ptr<bool> alive = _alive;
    _midi->listDevices([=, this](auto list, std::optional<QString>) {
        if (!alive.lock() || _disposed) return finish();
        // A failed listing counts as an empty one: the device is taken as absent, no disconnect is
        // sent and the list is refreshed.
        const auto devices = list.value_or(std::vector<MidiLibraryDevice>{});
        const bool present = std::any_of(devices.begin(), devices.end(),
                                         [&](const MidiLibraryDevice& d) { return d.id == id; });
        auto after = [=, this] {
            if (!alive.lock()) return finish();
            refreshDevices(finish);
        };
        if (!present) return after();
        _midi->disconnect(id, [=](std::optional<QString> e) {
            if (e) warn(QStringLiteral("MIDI disconnect failed: ") + *e);
            after();
        });
    });
}

void MidiEngine::reconnectWanted(Done done) {
    if (!_active) {
        if (done) done();
        return;
    }
    // Works on a snapshot, because each connection refreshes _state.devices and may reorder it,
    // which would make the index point at another device.
    auto list = std::make_shared<std::vector<MidiDeviceRecord>>(_state.devices);
    reconnectFrom(list, 0, _epoch, std::move(done));
}

// Skips to the next device that is wanted, closed and not being connected, starts it and returns;
// the answer continues at index + 1. With candidates at 1 and 3 it connects 1, then on its answer
// 3, then calls done. A failed connection does not stop the walk, and a stale run ends it but
// still calls done.
void MidiEngine::reconnectFrom(std::shared_ptr<std::vector<MidiDeviceRecord>> list,
                               std::size_t index, int epoch, Done done) {
    for (; index < list->size(); ++index) {
        if (stale(epoch) || !_active) break;
        const auto& r = (*list)[index];
        if (!_wanted.count(r.id) || r.connected || _connecting.count(r.id)) continue;
        std::weak_ptr<bool> alive = _alive;
        // One device after the other, never in parallel.
        connectById(r.id, false, [=, this](bool) {
            if (!alive.lock()) return;
            reconnectFrom(list, index + 1, epoch, done);
        });
        return;
    }
    if (done) done();
}

// Called when the library reports a change of devices, for instance one plugged in. This is also
// how a remembered device that had vanished gets connected again.
void MidiEngine::onSetupChanged() {
    const int epoch = _epoch;
    refreshDevices([this, epoch] {
        if (stale(epoch)) return;
        reconnectWanted([this, epoch] {
            if (!stale(epoch)) retryWantedLater();
        });
    });
}

// Called after each reconnect round.
void MidiEngine::retryWantedLater() {
    // Bluetooth links have their own retries and scan; a cabled device that is listed but
    // would not open (busy, or not ready yet just after it was plugged in) has only this.
    const bool closed = std::any_of(_state.devices.begin(), _state.devices.end(),
                                    [this](const MidiDeviceRecord& r) {
                                        return _wanted.count(r.id) && !_wantedBle.count(r.id) &&
                                               !r.connected && r.type != QLatin1String("ble");
                                    });
    if (!closed) {
        _retryTimer.cancel();
        _retryAttempt = 0;
        return;
    }
    // A wait already running is kept, so a burst of setup changes neither restarts it nor moves
    // the back-off on.
    if (_retryTimer.active()) return;
    constexpr int last = int(std::size(kCabledRetryDelays)) - 1;
    // Attempts 0 to 4 wait 1, 2, 4, 8 and 30 s; from then on min() holds the index at 4, so it
    // stays at 30 s.
    const Millis wait = kCabledRetryDelays[std::min(_retryAttempt, last)];
    ++_retryAttempt;
    const int epoch = _epoch;
    _retryTimer = clock().singleShot(wait, [this, epoch] {
        if (stale(epoch)) return;
        refreshDevices([this, epoch] {
            if (stale(epoch)) return;
            reconnectWanted([this, epoch] {
                if (!stale(epoch)) retryWantedLater();
            });
        });
    });
}

// ---- Bluetooth scan -------------------------------------------------------------------------

void MidiEngine::scanForRememberedBle() {
    if (!_bleTransportReady || _wantedBle.empty()) return;
    const auto connected = _state.connectedDevices();
    const bool all = std::all_of(_wantedBle.begin(), _wantedBle.end(), [&](const QString& id) {
        return std::any_of(connected.begin(), connected.end(),
                           [&](const MidiDeviceRecord& r) { return r.id == id; });
    });
    if (all) return;
    info(QStringLiteral("Scanning for remembered Bluetooth MIDI devices"));
    // The 12 s window begins when startScan answers, also after a failure, so the reconnect flag
    // is dropped in each case. A scan the user started meanwhile goes on past the window.
    startScan(false, [this] {
        if (_disposed || !_reconnectScan) return;
        _reconnectScanTimer = clock().singleShot(kReconnectScanWindow, [this] {
            _reconnectScan = false;
            if (!_uiScan) stopScanNow();
        });
    });
}

void MidiEngine::startBleScan(Done done) {
    startScan(true, std::move(done));
}

// One library scan serves two users, the panel and the reconnect, each with its own flag. The flag
// is raised before the running test, so a second caller joins the scan under way and keeps it
// going when the first lets go.
void MidiEngine::startScan(bool forUi, Done done) {
    auto finish = [done] {
        if (done) done();
    };
    auto setError = [this](const QString& text) {
        if (_disposed) return;
        auto s = _state;
        s.error = text;
        setState(std::move(s));
    };
    if (!_midi || !_active) {
        setError(QStringLiteral("Turn on MIDI control first"));
        return finish();
    }
    if (!_bleTransportReady) {
        setError(QStringLiteral("Bluetooth MIDI is not available on this device"));
        return finish();
    }
    (forUi ? _uiScan : _reconnectScan) = true;
    if (_scanRunning || _scanStarting) return finish();
    _scanStarting = true;
    const int epoch = _epoch;
    std::weak_ptr<bool> alive = _alive;
    // stopBleScan can't stop a scan that is only starting, because _scanRunning is still false; it
    // just lowers its flag. The start notices here that nobody wants the scan any more.
    auto abandoned = [this, epoch] { return stale(epoch) || (!_uiScan && !_reconnectScan); };
    auto failed = [=, this](const QString& e) {
        error(QStringLiteral("BLE MIDI scan failed"), e);
        setError(QStringLiteral("Bluetooth scan failed: ") + e);
        _scanStarting = false;
        finish();
    };
    _midi->startBluetooth([=, this](std::optional<QString> e) {
        if (!alive.lock()) return;
        if (e) return failed(*e);
        if (abandoned()) {
            _scanStarting = false;
            return finish();
        }
        auto s = _state;
        s.bluetoothState = _midi->radioState();
        // Passed as a copy because s is read again below. A radio that is not powered on ends the
        // start without an error text; the state shows the radio's condition.
        setState(s);
        if (s.bluetoothState != BluetoothRadioState::poweredOn || _scanRunning) {
            _scanStarting = false;
            return finish();
        }
        _midi->startScanning([=, this](std::optional<QString> e2) {
            if (!alive.lock()) return;
            if (e2) return failed(*e2);
            if (abandoned()) {
                // The library is scanning by now but _scanRunning was not set, so stopScanNow
                // would do nothing and the stop has to be sent from here.
                _midi->stopScanning([](std::optional<QString>) {});
                _scanStarting = false;
                return finish();
            }
            _scanRunning = true;
            auto s2 = _state;
            s2.scanning = true;
            s2.error.reset();
            setState(std::move(s2));
            _scanStarting = false;
            finish();
        });
    });
}

// Gives up the panel's share only; a reconnect scan runs on until its window closes.
void MidiEngine::stopBleScan() {
    _uiScan = false;
    if (!_reconnectScan) stopScanNow();
}

void MidiEngine::stopScanNow() {
    if (!_midi || !_scanRunning) return;
    // Cleared before the library is called, so a repeated stop returns early and sends no second
    // request.
    _scanRunning = false;
    _midi->stopScanning([](std::optional<QString> e) {
        if (e) warn(QStringLiteral("BLE MIDI scan stop failed: ") + *e);
    });
    if (!_disposed) {
        auto s = _state;
        s.scanning = false;
        setState(std::move(s));
    }
}

// ---- monitor --------------------------------------------------------------------------------

void MidiEngine::recordMonitor(const MidiMessageEvent& e) {
    if (_disposed) return;
    // Clock ticks and active sensing repeat constantly and would push the last real message off
    // the one-line monitor. Listeners of the message signal still get them.
    if (e.message.kind == MidiMessageKind::clockTick ||
        e.message.kind == MidiMessageKind::activeSensing)
        return;
    auto [text, channel] = describeMidiMessage(e.message);
    const auto now = clock().now();
    auto s = _state;
    s.lastMessage =
        MidiMonitorEntry{QDateTime::fromMSecsSinceEpoch(
                             std::chrono::duration_cast<Millis>(now.time_since_epoch()).count()),
                         e.deviceName, text, channel};
    setState(std::move(s));
}

QVariantList MidiEngine::devicesForQml() const {
    QVariantList out;
    for (const auto& d : _state.devices)
        out << QVariantMap{{QStringLiteral("connected"), d.connected},
                           {QStringLiteral("id"), d.id},
                           {QStringLiteral("name"), d.name},
                           {QStringLiteral("type"), d.type}};
    return out;
}

// Empty before the first message. A message with a channel reads like "text (ch 3)"; one without
// shows the description alone.
QString MidiEngine::monitorText() const {
    if (!_state.lastMessage) return {};
    const auto& m = *_state.lastMessage;
    return m.channel ? QStringLiteral("%1 (ch %2)").arg(m.description).arg(*m.channel)
                     : m.description;
}

// Created on first use, so it can be filled in during start-up regardless of the order in which
// globals are built. The engine copies makeLibrary when the provider creates it, so a later change
// has no effect on that engine.
MidiEngineConfig& midiEngineConfig() {
    static MidiEngineConfig config;
    return config;
}

Provider<MidiEngine> midiEngineProvider{"midiEngineProvider", [](Ref& ref) {
                                            auto engine = std::make_shared<MidiEngine>(
                                                midiEngineConfig().makeLibrary,
                                                ref.read(timecodeTransportSelectionProvider));
                                            engine->build();
                                            // A weak pointer, so the dispose callback does not
                                            // keep the engine alive. Disposing explicitly releases
                                            // the MIDI stack even while others still hold the
                                            // engine.
                                            std::weak_ptr<MidiEngine> weak = engine;
                                            ref.onDispose([weak] {
                                                if (auto e = weak.lock()) e->dispose();
                                            });
                                            return engine;
                                        }};

} // namespace kl
