#pragma once
// What the keypad consoles share: their console universe limit, the reach status of their
// node, and how a whole ArtDmx packet of theirs goes to the node through the node command
// service. A console is its universe's one writer at the node: from its first packet over UDP
// the link holds that universe at the node's address (UniverseHold), moves the hold when the
// console switches universe or the node its address, and gives it back on release() or when
// the link goes with its console. UI thread only.

#include "Models/Data/artnet/artnet_data_packet.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"
#include "Providers/network/node_command.h"
#include "Providers/network/universe_hold.h"

#include <QHostAddress>
#include <QString>
#include <optional>

namespace kl {

class ProviderContainer;

// The 15-bit Art-Net port-address: 32768 would go out as universe 0, so it is refused.
inline constexpr int kMaxConsoleUniverse = 32767;

// Where a console's packets go: the node's address and identity (none while the registry does
// not hold the node), or the broadcast address for the broadcast MAC.
struct ConsoleTarget {
    std::optional<QHostAddress> ip;
    std::optional<NodeId> node;
};

// Resolves the target, sends the packet with NodeCommand and remembers what became of it.
class ConsoleLink {
public:
    ConsoleLink(ProviderContainer& container, Mac mac) : _container(container), _mac(mac) {}

    const Mac& mac() const { return _mac; }
    // The registry entry of the MAC (its UDP entry, else its Bluetooth one), or none.
    std::optional<ArtnetNodeState> node() const;
    ConsoleTarget target() const;
    // One datagram of the packet's packetSize bytes; burst true goes through sendBurst(1).
    NodeCommandResult send(const ArtnetDataPacket& packet, const QString& description, bool burst);
    // Whether the last send (or, before any, the present state) reaches the node, and a text
    // that says why not ("" while it does).
    bool reaching() const { return reachText().isEmpty(); }
    QString reachText() const;
    void refresh() { _last = probe(); }
    // The console stopped driving its universe: the engine's own values reach the node again.
    void release() { _hold.release(); }
    bool holding() const { return _hold.holding(); }

private:
    NodeCommandResult probe() const;
    void holdAt(int universe, const QHostAddress& ip,
                const std::shared_ptr<NodeCommandNotifier>& command);
    ProviderContainer& _container;
    Mac _mac;
    std::optional<NodeCommandResult> _last;
    UniverseHold _hold;
};

QString reachTextOf(NodeCommandResult result);

} // namespace kl
