/*
 * Runs each node's link as a small state machine held in a Link record in _links. connect()
 * creates the record, startConnection() opens the adapter stream and handleUpdate() receives its
 * states: a connected one asks for the MTU, subscribes to notifications and runs the owner's
 * callback, while a drop goes to scheduleReconnect(), whose timer leads back to startConnection().
 * Adapter callbacks can arrive late, so they carry the shared _alive flag, and those that drive
 * the connection also check their Link with current(). Writes and reads look up their link through
 * connectedLink(). Nothing resets _disposed, so dispose() is final.
 */
#include "Controllers/Network/ble/ble_connection_manager.h"

#include "Controllers/Helpers/logs.h"

#include <algorithm>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("BleConnectionManager");
void info(const QString& m) {
    Logs::info.print(m, {.name = kLogger});
}
void warn(const QString& m) {
    Logs::warn.print(m, {.name = kLogger});
}
// The caller has already built the message, so this test spares the printing but not the
// formatting.
void debug(const QString& m) {
    if (Logs::debug.enabled()) Logs::debug.print(m, {.name = kLogger});
}
const QString kNotConnected = QStringLiteral("not connected");
} // namespace

BleConnectionManager::BleConnectionManager(std::shared_ptr<BleAdapter> adapter,
                                           OnConnected onConnected)
    : _adapter(std::move(adapter)), _onConnected(std::move(onConnected)) {}

// Callbacks hold their own pointer to the shared flag, so they can still read it once this object
// is gone. It turns false before dispose(), so a guarded callback set off by the cancels there
// returns before it touches a member.
BleConnectionManager::~BleConnectionManager() {
    *_alive = false;
    dispose();
}

// Compares the record itself, not just its MAC: after disconnect() and a new connect() the same
// MAC maps to a different Link, and late events of the old one must not change the new one.
bool BleConnectionManager::current(const LinkPtr& link) const {
    auto it = _links.find(link->mac);
    return !_disposed && it != _links.end() && it->second == link;
}

// Stores the state before telling the listener, so a listener that calls connectionState() reads
// the new value. A repeated state is stored silently.
void BleConnectionManager::setState(const LinkPtr& link, BleAdapterConnectionState state) {
    const auto old = link->state;
    link->state = state;
    if (old != state && onConnectionStateChange) onConnectionStateChange(link->mac, state);
}

// Does nothing for a MAC whose link is up, being set up or waiting for a retry, so callers may
// repeat it on every scan result. A record that is down with no timer, for example after the last
// retry failed, is replaced by a fresh one with a full retry budget.
void BleConnectionManager::connect(const QString& deviceId, const Mac& mac) {
    if (_disposed) return;
    if (auto it = _links.find(mac); it != _links.end()) {
        const auto& old = it->second;
        const bool busy = old->state == BleAdapterConnectionState::connected ||
                          old->state == BleAdapterConnectionState::connecting;
        if (busy || old->reconnectTimer.active()) {
            debug(QStringLiteral("connect() skipped for %1 (state=%2, hasReconnectTimer=%3)")
                      .arg(mac.toString(), toString(old->state),
                           old->reconnectTimer.active() ? QStringLiteral("true")
                                                        : QStringLiteral("false")));
            return;
        }
        warn(QStringLiteral("connect() replacing stale state for %1 (state=%2)")
                 .arg(mac.toString(), toString(old->state)));
        // Set before the cancels, so that a callback running during them finds the request flag
        // and cannot schedule a retry for the record being thrown away.
        old->closedByRequest = true;
        old->reconnectTimer.cancel();
        old->notifications.cancel();
        old->connection.cancel();
        // The new device id may differ from the old one, and assigning the new entry would then
        // leave the old id behind.
        _macByDeviceId.erase(old->deviceId);
    }
    auto link = std::make_shared<Link>();
    link->deviceId = deviceId;
    link->mac = mac;
    link->profile = BleGattProfile::node();
    // Both maps are filled before the connection starts, because the adapter may call back from
    // inside startConnection() and current() rejects a link that is not in _links.
    _links[mac] = link;
    _macByDeviceId[deviceId] = mac;
    startConnection(link);
}

// Used for the first attempt and for each retry on the same Link.
void BleConnectionManager::startConnection(const LinkPtr& link) {
    // After a drop the old subscription can still be held. It is cancelled before the new
    // connection opens, so that its cleanup in the adapter cannot fall on the new one.
    if (link->connection.active()) {
        warn(QStringLiteral("Cancelling existing connection stream for %1 (state=%2)")
                 .arg(link->deviceId, toString(link->state)));
        link->connection.cancel();
    }
    // Bypasses setState() on purpose of the result: a new Link already starts as connecting, so
    // setState() would see no change and the listener would miss the first attempt.
    link->state = BleAdapterConnectionState::connecting;
    if (onConnectionStateChange) onConnectionStateChange(link->mac, link->state);
    std::weak_ptr<Link> weak = link;
    auto alive = _alive;
    // The callbacks can run before this call returns, as when the adapter does not know the
    // device, so the state must already be set here. They hold the Link weakly because the Link
    // owns this subscription; a strong pointer would keep both alive in a circle.
    link->connection = _adapter->connectToDevice(
        link->deviceId, {link->profile.serviceUuid},
        [this, weak, alive](BleAdapterConnectionState s) {
            auto l = weak.lock();
            if (!*alive || !l || !current(l)) return;
            handleUpdate(l, s);
        },
        [this, weak, alive](const QString& error) {
            auto l = weak.lock();
            if (!*alive || !l || !current(l)) return;
            Logs::error.print(
                QStringLiteral("Connection stream onError for %1: %2").arg(l->deviceId, error),
                {.name = kLogger});
            // An error on the stream is handled as a drop, with the same retry budget as a
            // disconnected event.
            l->notifications.cancel();
            setState(l, BleAdapterConnectionState::disconnected);
            scheduleReconnect(l);
        });
}

void BleConnectionManager::handleUpdate(const LinkPtr& link, BleAdapterConnectionState state) {
    setState(link, state);
    if (state == BleAdapterConnectionState::connected) {
        info(QStringLiteral("Connected to ") + link->deviceId);
        // A successful connection restores the full budget, so the limit counts failed attempts in
        // a row and not drops over the life of the link.
        link->reconnectAttempts = 0;
        link->reconnectTimer.cancel();
        std::weak_ptr<Link> weak = link;
        auto alive = _alive;
        _adapter->requestMtu(
            link->deviceId, kRequestedMtu,
            [this, weak, alive](std::optional<int> mtu, QString error) {
                auto l = weak.lock();
                if (!*alive || !l) return;
                // The number alone is not enough: an adapter can answer with a value that is not
                // positive. In that case the link keeps the MTU it had, which is kDefaultMtu on a
                // new Link.
                if (mtu && *mtu > 0) {
                    l->mtu = *mtu;
                    info(QStringLiteral("Negotiated MTU %1 for %2").arg(*mtu).arg(l->deviceId));
                } else {
                    warn(QStringLiteral("MTU negotiation failed for %1: %2")
                             .arg(l->deviceId, error));
                }
            });
        _adapter->clearGattCache(link->deviceId);
        subscribeNotifications(link);
        // Called last, so a request sent from the callback goes out after the notification
        // subscription for its reply was asked for. An exception derived from std::exception is
        // logged here and does not travel back into the adapter.
        if (_onConnected) {
            try {
                _onConnected(link->mac);
            } catch (const std::exception& e) {
                Logs::error.print(QStringLiteral("onConnected callback failed for %1: %2")
                                      .arg(link->deviceId, QString::fromUtf8(e.what())),
                                  {.name = kLogger});
            }
        }
    } else if (state == BleAdapterConnectionState::disconnected) {
        warn(QStringLiteral("Disconnected from %1 (intentional=%2, disposed=%3)")
                 .arg(link->deviceId, link->closedByRequest ? "true" : "false",
                      _disposed ? "true" : "false"));
        link->notifications.cancel();
        // disconnect() and suppressReconnect() both set closedByRequest, which makes a drop final
        // until resumeReconnect() clears it.
        if (!link->closedByRequest && !_disposed) scheduleReconnect(link);
    }
}

void BleConnectionManager::scheduleReconnect(const LinkPtr& link) {
    // One drop can arrive twice (a stream error and then the link-down event): one reconnect.
    if (link->closedByRequest || _disposed || link->reconnectTimer.active()) return;
    if (link->reconnectAttempts >= kMaxReconnects) {
        warn(QStringLiteral("Max reconnect attempts reached for ") + link->deviceId);
        link->reconnectTimer.cancel();
        return;
    }
    const int n = link->reconnectAttempts;
    // n is the number of attempts already scheduled, so the delay doubles from 500 ms: n=0 gives
    // 500, n=1 gives 1000, n=2 gives 2000. With kMaxReconnects at 3 the cap of 30000 is not
    // reached; it would first apply at n=6, where 500 * 64 is 32000.
    const int delay = std::min(500 * (1 << n), 30000);
    link->reconnectAttempts = n + 1;
    // The 3 in the text is written out, so it has to be changed together with kMaxReconnects.
    info(QStringLiteral("Scheduling reconnect %1/3 for %2 in %3ms")
             .arg(n + 1)
             .arg(link->deviceId)
             .arg(delay));
    std::weak_ptr<Link> weak = link;
    auto alive = _alive;
    link->reconnectTimer =
        kl::clock().singleShot(std::chrono::milliseconds(delay), [this, weak, alive] {
            auto l = weak.lock();
            // Everything is tested again when the timer fires, since the link may have been
            // closed, suppressed or replaced during the wait.
            if (!*alive || !l || _disposed || l->closedByRequest || !current(l)) return;
            startConnection(l);
        });
}

void BleConnectionManager::subscribeNotifications(const LinkPtr& link) {
    // Runs on each connection, so the subscription of the previous one is dropped first; two live
    // ones would deliver a packet twice.
    link->notifications.cancel();
    info(QStringLiteral("Subscribing to Art-Net Response for ") + link->deviceId);
    const Mac mac = link->mac;
    const QString deviceId = link->deviceId;
    auto alive = _alive;
    link->notifications = _adapter->subscribeToCharacteristic(
        link->deviceId, link->profile.serviceUuid, link->profile.artnetResponseUuid,
        [this, mac, alive](const QByteArray& bytes) {
            if (!*alive || _disposed) return;
            debug(QStringLiteral("Art-Net Response data from %1: %2 bytes")
                      .arg(mac.toString())
                      .arg(bytes.size()));
            if (onIncomingPacket) onIncomingPacket(BleIncomingPacket{mac, bytes});
        },
        [deviceId, alive](const QString& error) {
            if (!*alive) return;
            warn(QStringLiteral("Art-Net Response subscription error for %1: %2")
                     .arg(deviceId, error));
        });
}

// The local pointer keeps the Link alive until the end, past its removal from the map. The
// listener is told while the record is still in _links, and hears nothing if the link was already
// down.
void BleConnectionManager::disconnect(const Mac& mac) {
    info(QStringLiteral("disconnect(%1) called").arg(mac.toString()));
    auto it = _links.find(mac);
    if (it == _links.end()) return;
    auto link = it->second;
    link->closedByRequest = true;
    link->reconnectTimer.cancel();
    link->notifications.cancel();
    link->connection.cancel();
    setState(link, BleAdapterConnectionState::disconnected);
    _macByDeviceId.erase(link->deviceId);
    _links.erase(mac);
}

// Leaves a live connection open and only stops what would follow its loss: a waiting retry is
// cancelled and later drops schedule none. The record stays in _links, which resumeReconnect()
// relies on.
void BleConnectionManager::suppressReconnect(const Mac& mac) {
    info(QStringLiteral("suppressReconnect(%1)").arg(mac.toString()));
    auto it = _links.find(mac);
    if (it == _links.end()) return;
    it->second->closedByRequest = true;
    it->second->reconnectTimer.cancel();
}

void BleConnectionManager::resumeReconnect(const Mac& mac) {
    auto it = _links.find(mac);
    if (it == _links.end() || _disposed) return;
    info(QStringLiteral("resumeReconnect(%1)").arg(mac.toString()));
    const LinkPtr& link = it->second;
    link->closedByRequest = false;
    link->reconnectAttempts = 0;
    // A link that is down gets its first retry through the usual timer, 500 ms from now because
    // the counter was just reset. A link that is still up needs nothing; its next drop is handled
    // again.
    if (link->state == BleAdapterConnectionState::disconnected) scheduleReconnect(link);
}

void BleConnectionManager::dispose() {
    if (_disposed) return;
    info(QStringLiteral("dispose() — %1 active device(s)").arg(_links.size()));
    // Set before the cancels, so current() turns away connection events that they cause. The
    // listener therefore gets no disconnected notice for links closed here.
    _disposed = true;
    stopScan();
    for (auto& [mac, link] : _links) {
        link->closedByRequest = true;
        link->reconnectTimer.cancel();
        link->notifications.cancel();
        link->connection.cancel();
    }
    _links.clear();
    _macByDeviceId.clear();
    onConnectionStateChange = nullptr;
    onIncomingPacket = nullptr;
}

void BleConnectionManager::startScan(const QStringList& serviceUuids,
                                     std::function<void(const BleAdapterScanResult&)> onResult,
                                     BleErrorCallback onError) {
    if (_disposed) return;
    stopScan();
    // Set before the scan starts, so that an error reported from inside scanForDevices() can still
    // turn it back to false.
    _scanning = true;
    auto alive = _alive;
    _scan = _adapter->scanForDevices(
        BleAdapterScanMode::balanced, serviceUuids, std::move(onResult),
        [this, alive, onError = std::move(onError)](const QString& error) {
            if (!*alive) return;
            Logs::error.print(QStringLiteral("Scan error: ") + error, {.name = kLogger});
            _scanning = false;
            if (onError) onError(error);
        });
}

// Also called with no scan running, since startScan() and dispose() call it without a check.
void BleConnectionManager::stopScan() {
    _scan.cancel();
    _scanning = false;
}

bool BleConnectionManager::isConnected(const Mac& mac) const {
    return connectionState(mac) == BleAdapterConnectionState::connected;
}

// An unknown MAC reads as disconnected, so callers cannot tell it from a known link that is down;
// deviceIdForMac() can.
BleAdapterConnectionState BleConnectionManager::connectionState(const Mac& mac) const {
    auto it = _links.find(mac);
    return it == _links.end() ? BleAdapterConnectionState::disconnected : it->second->state;
}

bool BleConnectionManager::hasReconnectTimer(const Mac& mac) const {
    auto it = _links.find(mac);
    return it != _links.end() && it->second->reconnectTimer.active();
}

int BleConnectionManager::getMtu(const Mac& mac) const {
    auto it = _links.find(mac);
    return it == _links.end() ? kDefaultMtu : it->second->mtu;
}

std::optional<QString> BleConnectionManager::deviceIdForMac(const Mac& mac) const {
    auto it = _links.find(mac);
    if (it == _links.end()) return std::nullopt;
    return it->second->deviceId;
}

// Lists the MACs of all records, including links that are down or waiting for a retry, not just
// connected ones.
std::vector<Mac> BleConnectionManager::activeMacs() const {
    std::vector<Mac> out;
    for (const auto& [mac, link] : _links)
        out.push_back(mac);
    return out;
}

// The gate for reads and writes: returns null unless the link is fully connected, and the shared
// pointer keeps the record valid while the caller uses it.
BleConnectionManager::LinkPtr BleConnectionManager::connectedLink(const Mac& mac) const {
    auto it = _links.find(mac);
    if (_disposed || it == _links.end() ||
        it->second->state != BleAdapterConnectionState::connected)
        return nullptr;
    return it->second;
}

void BleConnectionManager::write(const Mac& mac, const QString& characteristic,
                                 const QByteArray& bytes, bool withResponse, const QString& label,
                                 BleWriteDone done) {
    auto link = connectedLink(mac);
    if (!link) {
        if (done) done(kNotConnected);
        return;
    }
    auto alive = _alive;
    auto finished = [mac, label, alive, done = std::move(done)](std::optional<QString> error) {
        // The payload is never logged: the credentials travel this way.
        if (error && !label.isEmpty())
            warn(QStringLiteral("%1 failed for %2: %3").arg(label, mac.toString(), *error));
        if (done) done(error);
    };
    if (withResponse)
        _adapter->writeWithResponse(link->deviceId, link->profile.serviceUuid, characteristic,
                                    QByteArray(bytes), std::move(finished));
    else
        _adapter->writeWithoutResponse(link->deviceId, link->profile.serviceUuid, characteristic,
                                       QByteArray(bytes), std::move(finished));
}

void BleConnectionManager::writeArtnetRequest(const Mac& mac, const QByteArray& bytes) {
    writeArtnetRequest(mac, bytes, {});
}

void BleConnectionManager::writeArtnetRequest(const Mac& mac, const QByteArray& bytes,
                                              BleWriteDone done) {
    write(mac, BleGattProfile::node().artnetRequestUuid, bytes, true,
          QStringLiteral("writeArtnetRequest"), std::move(done));
}

void BleConnectionManager::writeCommand(const Mac& mac, const QByteArray& bytes,
                                        BleWriteDone done) {
    write(mac, BleGattProfile::node().commandUuid, bytes, true, QStringLiteral("writeCommand"),
          std::move(done));
}

// With no connected link the frame is dropped and done gets no error, where write() would answer
// "not connected".
void BleConnectionManager::writeDmxData(const Mac& mac, const QByteArray& bytes, BleDone done) {
    if (!connectedLink(mac)) {
        if (done) done(std::nullopt);
        return;
    }
    write(mac, BleGattProfile::node().dmxDataUuid, bytes, false, QStringLiteral("writeDmxData"),
          [done = std::move(done)](std::optional<QString> error) {
              if (done) done(error);
          });
}

bool BleConnectionManager::isLinkEncrypted(const Mac& mac) const {
    auto link = connectedLink(mac);
    return link && _adapter->isLinkEncrypted(link->deviceId);
}

void BleConnectionManager::writeEncrypted(const Mac& mac, const QByteArray& bytes,
                                          BleWriteDone done) {
    // The refusal applies to a connected link. An absent one passes on to write(), which reports
    // "not connected", so the caller can tell the two cases apart.
    if (connectedLink(mac) && !isLinkEncrypted(mac)) {
        if (done) done(QStringLiteral("the link is not paired and encrypted"));
        return;
    }
    write(mac, BleGattProfile::node().credentialsUuid, bytes, true, QString(), std::move(done));
}

// done must be callable, as it is called without a test.
void BleConnectionManager::readCommandResponse(const Mac& mac, BleReadDone done) {
    auto link = connectedLink(mac);
    if (!link) {
        done(std::nullopt, QString());
        return;
    }
    _adapter->readCharacteristic(link->deviceId, link->profile.serviceUuid,
                                 link->profile.commandResponseUuid, std::move(done));
}

} // namespace kl
