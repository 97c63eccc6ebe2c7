#pragma once
// MidiEngine: the one owner of MIDI input. Decides when the MIDI stack runs (while MIDI
// control is on, or while the timecode transport is MIDI), lists the devices the MIDI
// library sees, connects and disconnects them, remembers the ones the user switched on and
// reconnects them when they come back, and hands every incoming message on as two streams:
// typed messages (the panel MIDI maps) and raw packets (the MIDI Time Code listener). Also
// keeps the panels' MIDI settings (control on or off, channel filter, minimum hold) and a
// one-line monitor of the last message.
//
// UI thread only. Every asynchronous step notes the epoch it began in and gives up silently
// when a release or a new activation moved it on. The library comes from
// midiEngineConfig().makeLibrary, called once on the first activation.
//
//   auto engine = container.read(midiEngineProvider);
//   QObject::connect(engine.get(), &MidiEngine::message, ctx, [](const MidiMessageEvent& e) {});

#include "Controllers/Helpers/clock.h"
#include "Controllers/Midi/midi_library.h"
#include "Providers/core/state_container.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kl {

class TimecodeTransportSelection;

struct MidiDeviceRecord {
    bool connected = false;
    QString id;
    QString name;
    QString type; // "serial", "ble", "virtual", "ownVirtual", "network", "unknown"
    bool operator==(const MidiDeviceRecord&) const = default;
};

struct MidiMonitorEntry {
    QDateTime time;
    QString deviceName;
    QString description;
    std::optional<int> channel;
    bool operator==(const MidiMonitorEntry&) const = default;
};

struct MidiEngineState {
    bool controlEnabled = false;
    bool active = false;
    std::vector<MidiDeviceRecord> devices;
    bool networkSessionEnabled = false;
    int channelFilter = 0;
    int minHoldMs = 100;
    BluetoothRadioState bluetoothState = BluetoothRadioState::unknown;
    bool scanning = false;
    std::optional<MidiMonitorEntry> lastMessage;
    std::optional<QString> error;

    std::vector<MidiDeviceRecord> connectedDevices() const;
    bool operator==(const MidiEngineState&) const = default;
};

class MidiEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool controlEnabled READ controlEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(int channelFilter READ channelFilter NOTIFY stateChanged)
    Q_PROPERTY(int minHoldMs READ minHoldMs NOTIFY stateChanged)
    Q_PROPERTY(QVariantList devices READ devicesForQml NOTIFY stateChanged)
    Q_PROPERTY(QString monitorText READ monitorText NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
public:
    static constexpr int kBleConnectRetries = 2;
    static constexpr Millis kBleConnectRetryDelays[2] = {Millis(500), Millis(1000)};
    static constexpr Millis kReconnectScanWindow = Millis(12000);
    // A remembered cabled device that is plugged in but would not open is tried again after
    // these waits, the last one repeating, until it opens or is switched off.
    static constexpr Millis kCabledRetryDelays[5] = {Millis(1000), Millis(2000), Millis(4000),
                                                     Millis(8000), Millis(30000)};

    using Done = std::function<void()>;

    MidiEngine(std::function<std::shared_ptr<MidiLibrary>()> makeLibrary,
               std::shared_ptr<TimecodeTransportSelection> transport);
    ~MidiEngine() override;

    // Registers the shutdown hook and queues the preference read.
    void build();
    // Removes the hook and releases the stack; later steps stop without touching the state.
    void dispose();

    const MidiEngineState& state() const { return _state; }
    bool controlEnabled() const { return _state.controlEnabled; }
    bool active() const { return _state.active; }
    int channelFilter() const { return _state.channelFilter; }
    int minHoldMs() const { return _state.minHoldMs; }
    QVariantList devicesForQml() const;
    QString monitorText() const;
    QString errorText() const { return _state.error.value_or(QString()); }

    void refreshDevices(Done done = {});
    // Connects and remembers; done(true) when connected.
    Q_INVOKABLE void connectDevice(const QString& id) { connect(id); }
    void connect(const QString& id, std::function<void(bool)> done = {});
    Q_INVOKABLE void disconnectDevice(const QString& id) { disconnect(id); }
    void disconnect(const QString& id, Done done = {});
    bool isWanted(const QString& id) const { return _wanted.count(id) != 0; }
    void startBleScan(Done done = {});
    void stopBleScan();
    Q_INVOKABLE void setControlEnabled(bool on);
    Q_INVOKABLE void setChannelFilter(int channel);
    Q_INVOKABLE void setMinHoldMs(int ms);

    // The library in use (none before the first activation), for diagnostics and tests.
    std::shared_ptr<MidiLibrary> library() const { return _midi; }

signals:
    void stateChanged();
    // Every decoded message with its device, while active.
    void message(const kl::MidiMessageEvent& event);
    // Every packet (bytes, timestamp, device), while active.
    void rawPacket(const kl::MidiPacket& packet);

private:
    void loadPrefs();
    void afterPrefs(std::function<void()> fn);
    bool wantActive() const { return _state.controlEnabled || _tcWantsMidi; }
    void reconcile();
    void activate();
    void deactivate();
    QFuture<void> releaseStack();
    void setState(MidiEngineState s);
    bool stale(int epoch) const { return _disposed || epoch != _epoch; }

    void afterActivationPrefs(int epoch);
    void connectById(const QString& id, bool remember, std::function<void(bool)> done);
    void connectWithRetry(const MidiLibraryDevice& device, int epoch, int withdrawals, int attempt,
                          std::function<void(std::optional<QString>)> done);
    int withdrawalsOf(const QString& id) const {
        auto it = _withdrawals.find(id);
        return it == _withdrawals.end() ? 0 : it->second;
    }
    void reconnectWanted(Done done = {});
    void reconnectFrom(std::shared_ptr<std::vector<MidiDeviceRecord>> list, std::size_t index,
                       int epoch, Done done);
    void onSetupChanged();
    // Arms the next retry of remembered devices that are present but closed, or resets the
    // back-off once none is left.
    void retryWantedLater();
    void saveWanted();
    void savePref(const QString& key, const QVariant& value);
    void refreshEndpointNames();
    void recordMonitor(const MidiMessageEvent& e);
    void scanForRememberedBle();
    void startScan(bool forUi, Done done);
    void stopScanNow();
    void later(Micros delay, std::function<void()> fn);

    std::function<std::shared_ptr<MidiLibrary>()> _makeLibrary;
    std::shared_ptr<TimecodeTransportSelection> _transport;
    MidiEngineState _state;
    std::shared_ptr<MidiLibrary> _midi;
    bool _bleTransportReady = false;
    std::vector<MidiLibraryDevice> _lastDevices;
    std::set<QString> _wanted, _wantedBle, _connecting;
    // How often each id was switched off; a connection attempt begun before the last switch-off
    // gives up rather than connect and remember the device again.
    std::map<QString, int> _withdrawals;
    bool _tcWantsMidi = false;
    bool _active = false;
    int _epoch = 0;
    bool _scanRunning = false, _uiScan = false, _reconnectScan = false, _scanStarting = false;
    Timer _reconnectScanTimer;
    Timer _retryTimer;
    int _retryAttempt = 0;
    bool _prefsLoaded = false;
    std::vector<std::function<void()>> _prefsWaiters;
    std::map<QString, QString> _endpointNames;
    bool _endpointNamesInFlight = false;
    bool _disposed = false;
    std::vector<Timer> _timers;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// How midiEngineProvider makes the library: the shell installs the host plugin's; tests a
// fake. Unset, the engine runs on a library without devices.
struct MidiEngineConfig {
    std::function<std::shared_ptr<MidiLibrary>()> makeLibrary;
};
MidiEngineConfig& midiEngineConfig();

extern Provider<MidiEngine> midiEngineProvider;

} // namespace kl
