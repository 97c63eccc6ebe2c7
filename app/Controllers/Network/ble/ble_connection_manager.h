#pragma once
// BleConnectionManager: one Bluetooth LE link per node MAC over the BleAdapter. It connects,
// negotiates the MTU (512 asked, 23 until known), subscribes to the node's Art-Net
// notifications, reconnects a dropped link at most three times (500, 1000, 2000 ms after the
// drop), and offers the reads and writes of the node's GATT service (BleGattProfile):
//   Art-Net requests, commands and credentials: write with response;
//   DMX data: write without response;
//   command response and log snapshot: read.
// One whole Art-Net packet per write and per notification; incoming packets go to
// onIncomingPacket. Owned by BleDiscovery; UI thread only.
//
// Writes and reads to a node whose link is not `connected` write nothing. Every write reports
// its real outcome to its caller (an absent link is an error "not connected"); the Art-Net
// writes from the engine, which have no caller to tell, log a failure.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/ble/ble_adapter.h"
#include "Controllers/Network/ble_dmx_transport.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/profiles/ble_gatt_profile.h"
#include "Providers/network/node_command.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kl {

class BleConnectionManager final : public BleDmxConnection, public BleCommandTransport {
public:
    static constexpr int kDefaultMtu = 23;
    static constexpr int kRequestedMtu = 512;
    static constexpr int kMaxReconnects = 3;

    using OnConnected = std::function<void(const Mac&)>;
    BleConnectionManager(std::shared_ptr<BleAdapter> adapter, OnConnected onConnected);
    ~BleConnectionManager() override;

    // Listeners (one each; the discovery installs them).
    std::function<void(const Mac&, BleAdapterConnectionState)> onConnectionStateChange;
    std::function<void(const BleIncomingPacket&)> onIncomingPacket;

    void connect(const QString& deviceId, const Mac& mac);
    void disconnect(const Mac& mac);
    void suppressReconnect(const Mac& mac);
    // Undoes suppressReconnect: a dropped link is reconnected again, at once when it is down
    // now (a node that rebooted after its firmware update).
    void resumeReconnect(const Mac& mac);
    void dispose();

    // One scan at a time; a new one stops the previous.
    void startScan(const QStringList& serviceUuids,
                   std::function<void(const BleAdapterScanResult&)> onResult,
                   BleErrorCallback onError);
    void stopScan();
    bool scanning() const { return _scanning; }

    bool isConnected(const Mac& mac) const override;
    BleAdapterConnectionState connectionState(const Mac& mac) const;
    bool hasReconnectTimer(const Mac& mac) const;
    int getMtu(const Mac& mac) const override;
    std::optional<QString> deviceIdForMac(const Mac& mac) const;
    std::vector<Mac> activeMacs() const;
    BleAdapter& adapter() { return *_adapter; }

    void writeArtnetRequest(const Mac& mac, const QByteArray& bytes) override;
    void writeArtnetRequest(const Mac& mac, const QByteArray& bytes, BleWriteDone done);
    void writeCommand(const Mac& mac, const QByteArray& bytes, BleWriteDone done);
    void writeDmxData(const Mac& mac, const QByteArray& bytes, BleDone done) override;
    // The credentials characteristic; refused unless the link is paired and encrypted.
    void writeEncrypted(const Mac& mac, const QByteArray& bytes, BleWriteDone done);
    // none (and no error) when the link is not up.
    void readCommandResponse(const Mac& mac, BleReadDone done);
    bool isLinkEncrypted(const Mac& mac) const;

private:
    struct Link {
        QString deviceId;
        Mac mac;
        BleGattProfile profile;
        int mtu = kDefaultMtu;
        BleAdapterConnectionState state = BleAdapterConnectionState::connecting;
        BleSubscription connection;
        BleSubscription notifications;
        bool closedByRequest = false;
        int reconnectAttempts = 0;
        Timer reconnectTimer;
    };
    using LinkPtr = std::shared_ptr<Link>;

    void startConnection(const LinkPtr& link);
    void handleUpdate(const LinkPtr& link, BleAdapterConnectionState state);
    void scheduleReconnect(const LinkPtr& link);
    void subscribeNotifications(const LinkPtr& link);
    void setState(const LinkPtr& link, BleAdapterConnectionState state);
    LinkPtr connectedLink(const Mac& mac) const;
    bool current(const LinkPtr& link) const;
    void write(const Mac& mac, const QString& characteristic, const QByteArray& bytes,
               bool withResponse, const QString& label, BleWriteDone done);

    std::shared_ptr<BleAdapter> _adapter;
    OnConnected _onConnected;
    std::map<Mac, LinkPtr> _links;
    std::map<QString, Mac> _macByDeviceId;
    BleSubscription _scan;
    bool _scanning = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
