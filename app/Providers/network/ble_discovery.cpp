/*
 * Finds Bluetooth nodes by scanning in repeated windows, connects to them automatically or at the
 * user's request, and passes their Art-Net packets to the registry and the engine. start() wires
 * the engine and the node commands to the shared connection manager, then listens to the radio
 * status; a ready radio starts the scan cycle. Advertisements go to the registry and may open a
 * link, a new link is sent an ArtPoll, and the poll reply ends a running pairing. Much of this
 * runs from timers and callbacks, which check _disposed or the shared _alive flag before they act.
 * The small classes at the top hold per-device and radio state and emit changed() for their
 * listeners.
 */
#include "Providers/network/ble_discovery.h"

#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/profiles/profile_registry.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <algorithm>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("BleDiscovery");
void info(const QString& m) {
    Logs::info.print(m, {.name = kLogger});
}
void warn(const QString& m) {
    Logs::warn.print(m, {.name = kLogger});
}
void verbose(const QString& m) {
    if (Logs::verbose.enabled()) Logs::verbose.print(m, {.name = kLogger});
}
void debug(const QString& m) {
    if (Logs::debug.enabled()) Logs::debug.print(m, {.name = kLogger});
}
} // namespace

// ---- companions ----

BleAutoConnect::BleAutoConnect() {
    const QString text = preferences().value(QLatin1String(kPreferenceKey)).toString();
    // No stored text is the normal state before the first setting is saved, so it is not logged as
    // an error.
    if (text.isEmpty()) return;
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Covers both broken JSON and valid JSON of another kind. The text [1] parses with NoError,
    // which is why the message has a second wording.
    if (!doc.isObject()) {
        Logs::error.print(QStringLiteral("Failed to load auto-connect prefs: ") +
                              (error.error != QJsonParseError::NoError
                                   ? error.errorString()
                                   : QStringLiteral("not a JSON object")),
                          {.name = QStringLiteral("BleAutoConnect")});
        return;
    }
    const auto obj = doc.object();
    // toBool() gives false for a value that is not a JSON boolean, so such an entry loads as
    // present but off.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        _map[it.key()] = it.value().toBool();
}

// A device without an entry counts as off here. manualConnect() uses hasEntry() to tell "never
// set" from "switched off".
bool BleAutoConnect::isOn(const Mac& mac) const {
    auto it = _map.find(mac.toString());
    return it != _map.end() && it->second;
}

// The map and the signal come first, so listeners see the new value even if saving fails. The
// whole map is rewritten on each call, as it is stored as one JSON text.
void BleAutoConnect::setAutoConnect(const Mac& mac, bool enabled) {
    _map[mac.toString()] = enabled;
    emit changed();
    QJsonObject obj;
    for (const auto& [k, v] : _map)
        obj.insert(k, v);
    preferences().setValue(QLatin1String(kPreferenceKey),
                           QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact)));
    // Forces the write now, so that the status read next reflects it.
    preferences().sync();
    if (preferences().status() != QSettings::NoError)
        Logs::error.print(QStringLiteral("Failed to persist auto-connect prefs: write failed"),
                          {.name = QStringLiteral("BleAutoConnect")});
}

int BlePairingRetries::count(const Mac& mac) const {
    auto it = _map.find(mac);
    return it == _map.end() ? 0 : it->second;
}

void BlePairingRetries::set(const Mac& mac, int count) {
    _map[mac] = count;
    emit changed();
}

// Emits only if there was an entry, so clearPairing() can run on every poll reply without waking
// listeners for nothing.
void BlePairingRetries::remove(const Mac& mac) {
    if (_map.erase(mac)) emit changed();
}

// A device that was never reported counts as disconnected.
BleAdapterConnectionState BleConnectionStates::of(const Mac& mac) const {
    auto it = _map.find(mac);
    return it == _map.end() ? BleAdapterConnectionState::disconnected : it->second;
}

void BleConnectionStates::update(const Mac& mac, BleAdapterConnectionState state) {
    _map[mac] = state;
    emit changed();
}

BleRadioStatusNotifier::BleRadioStatusNotifier(std::shared_ptr<BleAdapter> adapter) {
    _subscription = adapter->statusStream([this](BleAdapterRadioStatus s) {
        // A repeated status is dropped, so changed() means a real change.
        if (_status == s) return;
        _status = s;
        emit changed();
    });
}

std::set<DevicePermissionIssue> BleRadioStatusNotifier::permissionIssues() const {
    if (radioOff()) return {DevicePermissionIssue::bluetoothRadioOff};
    return {};
}

// ---- build ----

BleDiscovery::BleDiscovery(Deps deps, QObject* parent) : QObject(parent), _deps(std::move(deps)) {
    // The callbacks take a copy of this shared flag. The destructor sets it to false, so a
    // callback that arrives later can tell that the object is gone without touching it.
    auto alive = _alive;
    _manager = std::make_shared<BleConnectionManager>(_deps.adapter, [this, alive](const Mac& m) {
        if (*alive) onLinkUp(m);
    });
    _manager->onIncomingPacket = [this](const BleIncomingPacket& p) { onIncoming(p); };
    _manager->onConnectionStateChange = [this](const Mac& m, BleAdapterConnectionState s) {
        if (_deps.connectionStates) _deps.connectionStates->update(m, s);
    };
    if (_deps.registry) {
        // The registry keeps the query, so it holds the manager weakly and answers false once the
        // manager is gone. A link that is still connecting counts as up.
        std::weak_ptr<BleConnectionManager> weak = _manager;
        _deps.registry->setLinkUpQuery([weak](const Mac& m) {
            auto manager = weak.lock();
            if (!manager) return false;
            const auto s = manager->connectionState(m);
            return s == BleAdapterConnectionState::connected ||
                   s == BleAdapterConnectionState::connecting;
        });
    }
    AppShutdownHooks::registerHook(this, [this] { return exitHook(); });
}

// dispose() runs while the object is still whole, so callbacks triggered by the teardown can use
// it; the flag is cleared after that.
BleDiscovery::~BleDiscovery() {
    dispose();
    *_alive = false;
}

void BleDiscovery::start() {
    if (_disposed) return;
    _transport = std::make_shared<BleDmxTransport>(_manager);
    if (_deps.engine) {
        std::weak_ptr<BleConnectionManager> weak = _manager;
        _deps.engine->setBleWriter([weak](const Mac& mac, const QByteArray& bytes) {
            if (auto m = weak.lock()) m->writeArtnetRequest(mac, bytes);
        });
    } else {
        // Without an engine the scan still runs and nodes can still be connected; only the
        // engine's way to write to them is absent.
        debug(QStringLiteral("Could not wire BLE write callback — engine not available"));
    }
    if (_deps.nodeCommand) _deps.nodeCommand->setBleTransport(_manager);
    info(QStringLiteral("Waiting for BLE radio to be ready"));
    auto alive = _alive;
    // Subscribed after the transport and the writers are set, because a ready status starts
    // scanning and may lead to a link.
    _status = _deps.adapter->statusStream([this, alive](BleAdapterRadioStatus s) {
        if (*alive) onStatus(s);
    });
    _pollRetryTimer = kl::clock().periodic(kArtPollRetryPeriod, [this] {
        if (!_disposed) artPollRetry();
    });
}

void BleDiscovery::dispose() {
    if (_disposed) return;
    // Set before the teardown steps, so that callbacks they trigger return early. It also makes
    // the destructor's call harmless after an explicit dispose().
    _disposed = true;
    AppShutdownHooks::unregisterHook(this);
    _scanStopTimer.cancel();
    _dutyCycleTimer.cancel();
    _rescanTimer.cancel();
    _pollRetryTimer.cancel();
    _linkUpTimers.clear();
    _pairingTimers.clear();
    // The engine, the node commands and the registry are detached before the manager is disposed,
    // so none of them reaches for it afterwards.
    if (_deps.engine) _deps.engine->setBleWriter({});
    if (_deps.nodeCommand) _deps.nodeCommand->setBleTransport(nullptr);
    if (_deps.registry) _deps.registry->setLinkUpQuery({});
    _status.cancel();
    _manager->dispose();
}

// Emits only on a real change, and not at all once disposed.
void BleDiscovery::setScanning(bool on) {
    if (_disposed || _scanning == on) return;
    _scanning = on;
    emit scanningChanged();
}

void BleDiscovery::onStatus(BleAdapterRadioStatus status) {
    info(QStringLiteral("BLE radio status: ") + toString(status));
    if (status == BleAdapterRadioStatus::ready && !_disposed) {
        _radioReady = true;
        if (!_scanning) startDutyCycle();
    } else if (status == BleAdapterRadioStatus::unauthorized && !_unauthorizedSeen) {
        _unauthorizedSeen = true;
        info(QStringLiteral("Requesting BLE permissions"));
    } else if (status == BleAdapterRadioStatus::unsupported && !_noAdapterLogged) {
        // Not an error: a machine without Bluetooth simply has no wireless nodes. This one
        // line is written whatever the logger's minimum level, so the reason is never a
        // mystery.
        _noAdapterLogged = true;
        const QString line = QStringLiteral("No Bluetooth adapter on this machine: Bluetooth "
                                            "nodes are not available (Art-Net over the network "
                                            "works)");
        if (Logs::warn.enabled())
            Logs::warn.print(line, {.name = kLogger});
        else
            qInfo().noquote() << QStringLiteral("[BleDiscovery]") << line;
    }
}

// ---- scanning ----

void BleDiscovery::startDutyCycle() {
    if (_disposed || _dutyCycleActive) return;
    info(QStringLiteral("Starting BLE duty-cycle scanning"));
    // Has to be set before the window opens, because closeWindow() reads it to decide whether
    // another window follows.
    _dutyCycleActive = true;
    requestScan();
}

// Cancels only the pause between windows. A window that is open runs to its end, and closeWindow()
// then finds the flag off and plans no further one.
void BleDiscovery::stopDutyCycle() {
    if (!_dutyCycleActive) return;
    info(QStringLiteral("Stopping BLE duty-cycle scanning"));
    _dutyCycleActive = false;
    _dutyCycleTimer.cancel();
}

void BleDiscovery::requestScan() {
    if (_disposed) return;
    if (_paused) {
        debug(
            QStringLiteral("Dropping BLE scan request: discovery is paused for an exclusive scan"));
        return;
    }
    if (!_radioReady) {
        info(QStringLiteral("Dropping BLE scan request because the radio is not ready yet"));
        return;
    }
    // If a window is already open, the request only restarts its stop timer, so the scan runs for
    // a full kScanWindow from now.
    if (!_scanning) {
        // A requested scan starts with a fresh list of unpaired nodes. The repeats of the duty
        // cycle call openWindow() directly and so keep the nodes found before.
        if (_deps.registry) _deps.registry->removeUnpairedBle();
        openWindow();
    }
    armScanStop();
}

void BleDiscovery::armScanStop() {
    _scanStopTimer = kl::clock().singleShot(kScanWindow, [this] { closeWindow(); });
}

void BleDiscovery::openWindow() {
    if (_disposed || _paused) return;
    verbose(QStringLiteral("Starting BLE scan (mode=") + toString(BleAdapterScanMode::balanced) +
            QStringLiteral(")"));
    auto alive = _alive;
    _scanSubscribed = true;
    _manager->startScan(
        {BleGattProfile::node().serviceUuid},
        [this, alive](const BleAdapterScanResult& r) {
            if (*alive) onScanResult(r);
        },
        [this, alive](const QString& error) {
            // The scan has ended by itself, so the stop timer is cancelled and closeWindow() is
            // not run for it. The retry goes through requestScan(), which checks again for a pause
            // and for the radio.
            if (!*alive) return;
            Logs::error.print(QStringLiteral("Scan stream error: ") + error, {.name = kLogger});
            _scanStopTimer.cancel();
            _scanSubscribed = false;
            setScanning(false);
            _rescanTimer = kl::clock().singleShot(kRescanDelay, [this] {
                if (_disposed || _scanning) return;
                info(QStringLiteral("Retrying BLE scan after error"));
                requestScan();
            });
        });
    setScanning(true);
}

void BleDiscovery::closeWindow() {
    _scanStopTimer.cancel();
    _scanSubscribed = false;
    _manager->stopScan();
    setScanning(false);
    verbose(QStringLiteral("Scan burst ended"));
    if (_dutyCycleActive && !_disposed) {
        _dutyCycleTimer = kl::clock().singleShot(kDutyCyclePause, [this] {
            // Checked again because the cycle may have been stopped, or another scan started,
            // during the pause.
            if (_disposed || !_dutyCycleActive || _scanning) return;
            verbose(QStringLiteral("Duty-cycle: starting next scan window"));
            openWindow();
            armScanStop();
        });
    }
}

void BleDiscovery::pauseForExclusiveScan() {
    if (_disposed || _paused) return;
    info(QStringLiteral("Pausing BLE discovery for an exclusive scan"));
    _paused = true;
    // Must be saved before stopDutyCycle() clears it. The cycle in turn is stopped before
    // closeWindow(), which would otherwise plan the next window.
    _dutyCycleWasActive = _dutyCycleActive;
    stopDutyCycle();
    if (_scanning || _scanSubscribed) closeWindow();
}

void BleDiscovery::resumeAfterExclusiveScan() {
    if (_disposed || !_paused) return;
    info(QStringLiteral("Resuming BLE discovery after an exclusive scan"));
    _paused = false;
    // The second flag covers a cycle started during the pause: startDutyCycle() sets it although
    // requestScan() drops the scan.
    const bool restart = _dutyCycleWasActive || _dutyCycleActive;
    _dutyCycleWasActive = false;
    // startDutyCycle() returns at once while this flag is set, so it is cleared before the
    // restart. _paused is cleared earlier for a similar reason, as requestScan() refuses to scan
    // while it is set.
    _dutyCycleActive = false;
    if (restart) startDutyCycle();
}

// ---- advertisements and automatic connect ----

void BleDiscovery::onScanResult(const BleAdapterScanResult& result) {
    const auto key = normalizeBleUuid(BleGattProfile::node().serviceUuid);
    auto it = result.serviceData.find(key);
    // The size is checked before fromBytes() reads the data; fewer than 8 bytes means the
    // advertisement is ignored.
    if (it == result.serviceData.end() || it->second.size() < 8) return;
    const auto data = BleServiceData::fromBytes(it->second);
    const DeviceProfile& profile = identifyProfileByOem(data.oem);
    const std::optional<QString> name =
        result.name.isEmpty() ? std::nullopt : std::optional<QString>(result.name);
    verbose(QStringLiteral("BLE node %1 name=%2").arg(data.mac.toString(), result.name));
    // The registry hears of every node with valid service data, including those that the checks
    // below will not connect.
    if (_deps.registry)
        _deps.registry->handleBleDevice(name, result.id, data.mac, profile, result.rssi);

    const Mac& mac = data.mac;
    if (!profile.supportsBle()) return;
    if (_manager->connectionState(mac) != BleAdapterConnectionState::disconnected) return;
    // A device the user disconnected stays off, even with auto-connect on, until manualConnect()
    // takes it out of this set.
    if (_manuallyDisconnected.count(mac.toString())) return;
    if (!_deps.autoConnect || !_deps.autoConnect->isOn(mac)) return;
    // Comes after the checks on link state, user choice and setting, because a pass is counted as
    // an attempt and starts a hold.
    if (!throttleAllows(mac, result.rssi)) return;
    if (!profile.bleGattProfile()) return;
    info(QStringLiteral("Auto-connecting to BLE device ") + mac.toString());
    _manager->connect(result.id, mac);
}

// Besides answering, a pass records the attempt and sets the time before which the next one is
// refused. onLinkUp() and manualConnect() clear both records.
bool BleDiscovery::throttleAllows(const Mac& mac, int rssi) {
    const QString key = mac.toString();
    const auto now = kl::clock().now();
    if (auto h = _holdUntil.find(key); h != _holdUntil.end() && now < h->second) return false;
    // A weak signal returns before anything is counted, so it does not lengthen the hold. An rssi
    // of 0 is not compared with the limit.
    if (rssi != 0 && rssi < kWeakLinkRssi) {
        verbose(QStringLiteral("Auto-connect skipped for %1: rssi %2 below -90 (link too weak to "
                               "survive; connecting anyway risks wedging the node)")
                    .arg(key)
                    .arg(rssi));
        return false;
    }
    const int n = _attempts.count(key) ? _attempts[key] : 0;
    // The hold doubles with each attempt: 15, 30, 60, 120, 240 seconds, then 480 cut to 300.
    // Limiting n to 5 also keeps the shift from overflowing after many attempts.
    const auto hold = std::min<std::int64_t>(15LL << std::min(n, 5), 300);
    _attempts[key] = n + 1;
    _holdUntil[key] = now + std::chrono::seconds(hold);
    if (n > 0)
        info(QStringLiteral("Auto-connect attempt %1 for %2; next attempt held for %3s unless "
                            "this one connects")
                 .arg(n + 1)
                 .arg(key)
                 .arg(hold));
    return true;
}

int BleDiscovery::autoConnectAttempts(const Mac& mac) const {
    auto it = _attempts.find(mac.toString());
    return it == _attempts.end() ? 0 : it->second;
}

void BleDiscovery::onLinkUp(const Mac& mac) {
    // A link that came up ends the back-off, so after a later drop the count starts again at a 15
    // second hold.
    _attempts.erase(mac.toString());
    _holdUntil.erase(mac.toString());
    info(QStringLiteral("BLE device connected: %1 — sending ArtPoll").arg(mac.toString()));
    // Two polls are sent, so one lost packet does not leave the node without a reply. Each checks
    // the link again, as it may have dropped meanwhile; artPollRetry() takes over if both go
    // unanswered.
    for (auto delay : {Millis(500), Millis(1000)})
        _linkUpTimers.push_back(kl::clock().singleShot(delay, [this, mac] {
            if (!_disposed && _manager->isConnected(mac)) sendArtPoll(mac);
        }));
    // Drop the timers that already ran.
    std::erase_if(_linkUpTimers, [](const Timer& t) { return !t.active(); });
}

void BleDiscovery::sendArtPoll(const Mac& mac) {
    _manager->writeArtnetRequest(mac, ArtnetPollPacket().udpPacket());
}

void BleDiscovery::artPollRetry() {
    if (!_deps.registry) return;
    auto nodes = _deps.registry->state();
    for (const auto& [id, node] : *nodes) {
        if (id.transport != TransportType::zazezevuBle || !node.portReplies.empty()) continue;
        // Devices with a pairing timer are left out because onPairingTimer() sends them its own
        // polls.
        if (!_manager->isConnected(id.mac) || _pairingTimers.count(id.mac)) continue;
        info(QStringLiteral("Retrying ArtPoll for connected BLE device %1 (no PollReply received "
                            "yet)")
                 .arg(id.mac.toString()));
        sendArtPoll(id.mac);
    }
}

// ---- incoming Art-Net ----

void BleDiscovery::onIncoming(const BleIncomingPacket& packet) {
    const int opcode = artnetGetOpCode(packet.data);
    debug(QStringLiteral("BLE Art-Net response from %1: %2 bytes, opCode=0x%3")
              .arg(packet.mac.toString())
              .arg(packet.data.size())
              .arg(opcode, 4, 16, QLatin1Char('0')));
    bool consumed = false;
    // The request manager sees each packet first, poll replies included. Its answer goes along to
    // the engine below, which thereby knows whether a request already took the packet.
    if (_deps.engine) consumed = _deps.engine->requestManager().handleIncomingBle(packet);
    // A poll reply of 238 bytes or fewer is not parsed here; it goes on to the engine like any
    // other opcode.
    if (opcode == toInt(ArtnetOpCode::pollReply) && packet.data.size() > 238) {
        debug(QStringLiteral("BLE PollReply from ") + packet.mac.toString());
        // A reply proves that the node talks Art-Net over this link, which is what pairing waits
        // for. The retry count is gone before the registry reports the node's new state.
        clearPairing(packet.mac);
        auto reply = std::make_shared<ArtnetPollReplyPacket>(QByteArrayView(packet.data));
        if (_deps.registry)
            _deps.registry->handlePollReply(packet.mac, reply, TransportType::zazezevuBle);
        return;
    }
    if (_deps.engine) _deps.engine->handleBleArtnetOpcode(packet.mac, packet.data, consumed);
}

// ---- the user's connects ----

void BleDiscovery::manualConnect(const Mac& mac) {
    // The user's connect must not be held back by earlier automatic attempts, so the back-off is
    // dropped first.
    _attempts.erase(mac.toString());
    _holdUntil.erase(mac.toString());
    const ArtnetNodeState* node =
        _deps.registry ? _deps.registry->node(NodeId{mac, TransportType::zazezevuBle}) : nullptr;
    if (!node) {
        warn(QStringLiteral("Cannot connect — node %1 not discovered").arg(mac.toString()));
        return;
    }
    if (!node->bleDeviceId) {
        warn(QStringLiteral("Cannot connect — no BLE device ID for %1").arg(mac.toString()));
        return;
    }
    if (!node->profile || !node->profile->bleGattProfile()) {
        warn(QStringLiteral("Cannot connect — no GATT profile for %1").arg(mac.toString()));
        return;
    }
    // Copied out before the calls below, which emit signals; their handlers might change the
    // registry that the node pointer refers into.
    const QString deviceId = *node->bleDeviceId;
    info(QStringLiteral("Manual connect to BLE device ") + mac.toString());
    _manuallyDisconnected.erase(mac.toString());
    // Auto-connect is switched on only for a device without an entry, so a user's explicit "off"
    // survives a manual connect.
    if (_deps.autoConnect && !_deps.autoConnect->hasEntry(mac))
        _deps.autoConnect->setAutoConnect(mac, true);
    // This connect counts as attempt 1. The timer is started before connect(), so it also covers a
    // link that never comes up.
    if (_deps.pairingRetries) _deps.pairingRetries->set(mac, 1);
    startPairingTimer(mac);
    _manager->connect(deviceId, mac);
}

void BleDiscovery::startPairingTimer(const Mac& mac) {
    _pairingTimers[mac] = kl::clock().singleShot(kPairingAttempt, [this, mac] {
        if (!_disposed) onPairingTimer(mac);
    });
}

void BleDiscovery::onPairingTimer(const Mac& mac) {
    // The node is looked up afresh, since it may have changed or left the registry since the timer
    // was started.
    const ArtnetNodeState* node =
        _deps.registry ? _deps.registry->node(NodeId{mac, TransportType::zazezevuBle}) : nullptr;
    if (node && !node->portReplies.empty()) {
        clearPairing(mac);
        return;
    }
    const int n = _deps.pairingRetries && _deps.pairingRetries->count(mac) > 0
                      ? _deps.pairingRetries->count(mac)
                      : 1;
    // With a limit of 3, the first timer raises the count to 2 and the second to 3, each polling
    // again if the link is up; the third gives up. A further attempt means another poll and
    // another wait, not a new connect().
    if (n < kPairingAttempts) {
        if (_deps.pairingRetries) _deps.pairingRetries->set(mac, n + 1);
        info(QStringLiteral("Pairing attempt %1/3 for %2").arg(n + 1).arg(mac.toString()));
        if (_manager->isConnected(mac)) sendArtPoll(mac);
        startPairingTimer(mac);
        return;
    }
    warn(QStringLiteral("Max pair attempts (3/3) reached for %1 — giving up").arg(mac.toString()));
    // Giving up counts as a user disconnect, so automatic connects leave the device alone until
    // the user connects it again.
    manualDisconnect(mac);
}

void BleDiscovery::clearPairing(const Mac& mac) {
    _pairingTimers.erase(mac);
    if (_deps.pairingRetries) _deps.pairingRetries->remove(mac);
}

void BleDiscovery::manualDisconnect(const Mac& mac) {
    info(QStringLiteral("Manual disconnect from BLE device ") + mac.toString());
    // Marked before the link is closed, so that an advertisement arriving right after the drop
    // does not reconnect the device. Clearing the pairing keeps its timer from acting on a link
    // the user has ended.
    _manuallyDisconnected.insert(mac.toString());
    clearPairing(mac);
    _manager->disconnect(mac);
}

// Asks every active link to close, then finishes the future after a fixed pause. The pause gives
// the disconnects time to go out; it does not confirm that they were completed.
QFuture<void> BleDiscovery::exitHook() {
    // Kept in a local list, so the loop does not depend on what disconnect() does to the manager's
    // own records.
    const auto macs = _manager->activeMacs();
    // With no active links the exit is not delayed.
    if (macs.empty()) return readyFuture();
    info(QStringLiteral("App exit: disconnecting %1 BLE device(s)").arg(macs.size()));
    for (const auto& mac : macs)
        _manager->disconnect(mac);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto future = promise->future();
    // Shared with its own callback, so the timer outlives this function and can still fire.
    auto timer = std::make_shared<Timer>();
    *timer = kl::clock().singleShot(kExitPause, [promise, timer] { promise->finish(); });
    return future;
}

} // namespace kl
