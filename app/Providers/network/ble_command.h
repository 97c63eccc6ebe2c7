#pragma once
// Two small services of the Bluetooth link.
//
// BleCommand sends the one-byte node commands (2 blackout, 3 whiteout, 4 reboot, 5 reset,
// 6 Wi-Fi mode) to the node's command characteristic and programs its Wi-Fi credentials
// (command 7, then the network name and the password on the credentials characteristic, then
// a read of the command response: first byte 3 = accepted). Every operation answers the real
// outcome of its write: false when the link is down or the write failed. The credentials go
// only over a paired, encrypted link and are never logged.
//
// BleRouteWiring turns the universes of the Bluetooth nodes' ports (from their ArtPollReply
// packets in the node registry) into universe routes over the Bluetooth DMX transport and
// hands them to DmxOutput::configureBle, so a Bluetooth node joins the same DMX output as
// the Art-Net nodes. Each route carries only the channel ranges in use on its universe (the
// patched fixtures and the miniconsole), so a partly used universe costs only their writes;
// a universe with no ranges goes whole. UI thread only.

#include "Controllers/Network/ble/ble_connection_manager.h"
#include "Models/Data/universe_route.h"
#include "Providers/core/state_container.h"
#include "Providers/network/fixture_dmx_service.h"

#include <QFuture>
#include <QObject>
#include <map>
#include <memory>

namespace kl {

class DiscoveredNodesNotifier;
class DmxOutput;

class BleCommand {
public:
    static constexpr auto kWifiModeCloseDelay = std::chrono::milliseconds(200);

    explicit BleCommand(std::shared_ptr<BleConnectionManager> manager)
        : _manager(std::move(manager)) {}

    QFuture<bool> sendBlackout(const Mac& mac) { return send(mac, 2, QStringLiteral("blackout")); }
    QFuture<bool> sendWhiteout(const Mac& mac) { return send(mac, 3, QStringLiteral("whiteout")); }
    QFuture<bool> sendReboot(const Mac& mac) { return send(mac, 4, QStringLiteral("reboot")); }
    QFuture<bool> sendReset(const Mac& mac) { return send(mac, 5, QStringLiteral("reset")); }
    // Leaves the link: reconnects are suppressed and the link is closed 200 ms after the write.
    QFuture<bool> sendWifiMode(const Mac& mac);
    QFuture<bool> programNetworkCredentials(const Mac& mac, const QString& ssid,
                                            const QString& password);

    // Each UTF-16 code unit's low 8 bits, one byte each.
    static QByteArray credentialBytes(const QString& text);

private:
    QFuture<bool> send(const Mac& mac, quint8 byte, const QString& name);
    std::shared_ptr<BleConnectionManager> _manager;
};

// Bluetooth node -> (port index -> universe), for nodes with at least one ArtPollReply.
using BleNodePortConfigs = std::map<NodeId, std::map<int, int>>;
BleNodePortConfigs computeBlePortConfigs(const DiscoveredNodesNotifier& registry);
// One route per node port; a universe with channel ranges in use carries only those.
BleRoutes computeBleRoutes(const BleNodePortConfigs& configs,
                           const std::shared_ptr<BleDmxTransport>& transport,
                           const ChannelRangeMap& ranges = {});

class BleRouteWiring : public QObject {
    Q_OBJECT
public:
    // `ranges` (the combined channel ranges, may be null) is started once a Bluetooth node has
    // a universe, and every change of it gives the routes their new ranges.
    BleRouteWiring(std::shared_ptr<DiscoveredNodesNotifier> registry,
                   std::shared_ptr<DmxOutput> output, std::shared_ptr<BleDmxTransport> transport,
                   std::shared_ptr<ChannelRangesNotifier> ranges = nullptr);
    const BleNodePortConfigs& portConfigs() const { return _configs; }
    int wiredCount() const { return _wired; } // times the output was given new routes

private:
    void recompute();
    void wire();
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<DmxOutput> _output;
    std::shared_ptr<BleDmxTransport> _transport;
    std::shared_ptr<ChannelRangesNotifier> _ranges;
    BleNodePortConfigs _configs;
    bool _first = true;
    int _wired = 0;
};

extern Provider<BleCommand> bleCommandProvider;

} // namespace kl
