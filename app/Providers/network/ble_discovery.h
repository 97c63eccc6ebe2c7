#pragma once
// BleDiscovery: finds the maker's wireless nodes by their Bluetooth LE advertisements, enters
// them in the node registry, connects the ones the user paired (automatically, with a growing
// hold between attempts), runs the user's pairing attempts and polls connected nodes with
// ArtPoll until they answer. It owns the BleConnectionManager and is the only component that
// starts or stops scans for nodes. Scanning is duty-cycled: 4 s windows, 5 s apart.
//
// With no Bluetooth adapter on the machine the radio never becomes ready: the discovery logs
// that once ("No Bluetooth adapter ...") and stays idle; everything else works without it.
//
// Companions kept here: the auto-connect preferences (BleAutoConnect, "ble_auto_connect"),
// the pairing attempt counts (BlePairingRetries) and the per-MAC link states
// (BleConnectionStates). UI thread only; every timer runs on kl::clock().

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/ble/ble_adapter.h"
#include "Controllers/Network/ble/ble_connection_manager.h"
#include "Controllers/Network/ble_dmx_transport.h"
#include "Models/Data/device_permission_issue.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace kl {

class DiscoveredNodesNotifier;
class ArtnetEngine;
class NodeCommandNotifier;

// Which nodes connect automatically: MAC text -> on/off, stored as a JSON object.
class BleAutoConnect : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPreferenceKey = "ble_auto_connect";
    BleAutoConnect(); // loads the preference
    const std::map<QString, bool>& state() const { return _map; }
    bool isOn(const Mac& mac) const;
    bool hasEntry(const Mac& mac) const { return _map.count(mac.toString()) != 0; }
    void setAutoConnect(const Mac& mac, bool enabled);

signals:
    void changed();

private:
    std::map<QString, bool> _map;
};

class BlePairingRetries : public QObject {
    Q_OBJECT
public:
    const std::map<Mac, int>& state() const { return _map; }
    int count(const Mac& mac) const;
    void set(const Mac& mac, int count);
    void remove(const Mac& mac);

signals:
    void changed();

private:
    std::map<Mac, int> _map;
};

class BleConnectionStates : public QObject {
    Q_OBJECT
public:
    const std::map<Mac, BleAdapterConnectionState>& state() const { return _map; }
    BleAdapterConnectionState of(const Mac& mac) const;
    void update(const Mac& mac, BleAdapterConnectionState state);

signals:
    void changed();

private:
    std::map<Mac, BleAdapterConnectionState> _map;
};

// The host radio's latest status (the adapter's status stream) and what the device list
// shows of it: {bluetoothRadioOff} while the radio is powered off, nothing otherwise (also
// before the first status arrives).
class BleRadioStatusNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool radioOff READ radioOff NOTIFY changed)
public:
    explicit BleRadioStatusNotifier(std::shared_ptr<BleAdapter> adapter);
    std::optional<BleAdapterRadioStatus> status() const { return _status; }
    std::set<DevicePermissionIssue> permissionIssues() const;
    bool radioOff() const { return _status == BleAdapterRadioStatus::poweredOff; }

signals:
    void changed();

private:
    std::optional<BleAdapterRadioStatus> _status;
    BleSubscription _subscription;
};

class BleDiscovery : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
public:
    static constexpr auto kScanWindow = std::chrono::seconds(4);
    static constexpr auto kDutyCyclePause = std::chrono::seconds(5);
    static constexpr auto kRescanDelay = std::chrono::seconds(5);
    static constexpr auto kArtPollRetryPeriod = std::chrono::seconds(10);
    static constexpr auto kPairingAttempt = std::chrono::seconds(10);
    static constexpr int kPairingAttempts = 3;
    static constexpr int kWeakLinkRssi = -90;
    static constexpr auto kExitPause = std::chrono::milliseconds(300);

    struct Deps {
        std::shared_ptr<BleAdapter> adapter;
        std::shared_ptr<DiscoveredNodesNotifier> registry;
        std::shared_ptr<BleAutoConnect> autoConnect;
        std::shared_ptr<BlePairingRetries> pairingRetries;
        std::shared_ptr<BleConnectionStates> connectionStates;
        // May be null (tests without the network engine).
        std::shared_ptr<ArtnetEngine> engine;
        std::shared_ptr<NodeCommandNotifier> nodeCommand;
    };

    explicit BleDiscovery(Deps deps, QObject* parent = nullptr);
    ~BleDiscovery() override;

    // The start-up steps (wire the transport and the engine, wait for the radio).
    void start();
    void dispose();

    bool scanning() const { return _scanning; }
    bool radioReady() const { return _radioReady; }
    bool dutyCycleActive() const { return _dutyCycleActive; }
    bool paused() const { return _paused; }

    void requestScan();
    void startDutyCycle();
    void stopDutyCycle();
    void pauseForExclusiveScan();
    void resumeAfterExclusiveScan();
    void manualConnect(const Mac& mac);
    void manualDisconnect(const Mac& mac);
    QFuture<void> exitHook();

    std::shared_ptr<BleConnectionManager> connectionManager() const { return _manager; }
    std::shared_ptr<BleDmxTransport> dmxTransport() const { return _transport; }
    // For tests and diagnostics.
    bool isManuallyDisconnected(const Mac& mac) const {
        return _manuallyDisconnected.count(mac.toString()) != 0;
    }
    int autoConnectAttempts(const Mac& mac) const;

signals:
    void scanningChanged();

private:
    void setScanning(bool on);
    void onStatus(BleAdapterRadioStatus status);
    void openWindow();
    void closeWindow();
    void armScanStop();
    void onScanResult(const BleAdapterScanResult& result);
    bool throttleAllows(const Mac& mac, int rssi);
    void onLinkUp(const Mac& mac);
    void onIncoming(const BleIncomingPacket& packet);
    void sendArtPoll(const Mac& mac);
    void artPollRetry();
    void startPairingTimer(const Mac& mac);
    void onPairingTimer(const Mac& mac);
    void clearPairing(const Mac& mac);

    Deps _deps;
    std::shared_ptr<BleConnectionManager> _manager;
    std::shared_ptr<BleDmxTransport> _transport;
    BleSubscription _status;
    bool _scanning = false;
    bool _disposed = false;
    bool _radioReady = false;
    bool _noAdapterLogged = false;
    bool _unauthorizedSeen = false;
    bool _dutyCycleActive = false;
    bool _paused = false;
    bool _dutyCycleWasActive = false;
    bool _scanSubscribed = false;
    std::set<QString> _manuallyDisconnected;
    Timer _scanStopTimer;
    Timer _dutyCycleTimer;
    Timer _rescanTimer;
    Timer _pollRetryTimer;
    std::vector<Timer> _linkUpTimers;
    std::map<Mac, Timer> _pairingTimers;
    std::map<QString, int> _attempts;
    std::map<QString, WallTime> _holdUntil;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// How bleAdapterProvider makes the adapter of the run: UniversalBleAdapter unless replaced
// (tests install a fake).
struct BleAdapterConfig {
    std::function<std::shared_ptr<BleAdapter>()> makeAdapter;
};
BleAdapterConfig& bleAdapterConfig();

extern Provider<BleAdapter> bleAdapterProvider;
extern Provider<BleAutoConnect> bleAutoConnectProvider;
extern Provider<BlePairingRetries> blePairingRetriesProvider;
extern Provider<BleConnectionStates> bleConnectionStatesProvider;
extern Provider<BleDiscovery> bleDiscoveryProvider;
// Released when nobody holds it; the device list reads it afresh on returning to the front.
extern Provider<BleRadioStatusNotifier> bleRadioStatusProvider;

} // namespace kl
