#include "Controllers/LiveControl/console_packet.h"

#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/node_command_provider.h"

namespace kl {

std::optional<ArtnetNodeState> ConsoleLink::node() const {
    auto registry = _container.read(discoveredNodesProvider);
    return NodeByMacNotifier::lookup(*registry->state(), _mac);
}

ConsoleTarget ConsoleLink::target() const {
    ConsoleTarget t;
    if (_mac.isBroadcast()) {
        const QHostAddress b = _container.read(artnetEngineProvider)->broadcastIP();
        if (!b.isNull()) t.ip = b;
        return t;
    }
    if (auto n = node()) {
        t.ip = n->ipAddress;
        t.node = n->nodeId;
    }
    return t;
}

NodeCommandResult ConsoleLink::send(const ArtnetDataPacket& packet, const QString& description,
                                    bool burst) {
    const ConsoleTarget t = target();
    const bool overBle = t.node && t.node->transport == TransportType::zazezevuBle;
    if (!t.ip && !overBle) {
        // Nothing to send to: the node is not known (yet). Say so on the page rather than
        // have the command service log a warning at every keep-alive tick.
        _last = probe();
        if (*_last == NodeCommandResult::sent) _last = NodeCommandResult::noDestination;
        return *_last;
    }
    const QByteArray bytes = packet.udpPacket();
    auto command = _container.read(nodeCommandProvider);
    if (!overBle) holdAt(packet.universe(), *t.ip, command);
    NodeCommandOptions o{description, t.ip, t.node};
    _last = burst ? command->sendBurst(1, bytes, o) : command->sendPacket(bytes, o);
    return *_last;
}

void ConsoleLink::holdAt(int universe, const QHostAddress& ip,
                         const std::shared_ptr<NodeCommandNotifier>& command) {
    // The link may outlive the container's command service (a page torn down with the
    // application): a release then has nothing left to tell.
    if (!_hold.holding())
        _hold.setClaim([weak = std::weak_ptr(command)](int u, const QHostAddress& at, bool on) {
            if (auto c = weak.lock()) c->holdUniverse(u, at, on);
        });
    _hold.drive(universe, ip);
}

NodeCommandResult ConsoleLink::probe() const {
    auto command = _container.read(nodeCommandProvider);
    auto* udp = command->udpTransport();
    if (!udp) return NodeCommandResult::noTransport;
    const ConsoleTarget t = target();
    if (t.node && t.node->transport == TransportType::zazezevuBle) return NodeCommandResult::sent;
    if (!udp->running()) return NodeCommandResult::notRunning;
    if (!t.ip) return NodeCommandResult::noDestination;
    return NodeCommandResult::sent;
}

QString ConsoleLink::reachText() const {
    return reachTextOf(_last.value_or(probe()));
}

QString reachTextOf(NodeCommandResult result) {
    switch (result) {
    case NodeCommandResult::sent:
        return {};
    case NodeCommandResult::notRunning:
        return QStringLiteral("Not reaching the node: the Art-Net engine is stopped.");
    case NodeCommandResult::noDestination:
        return QStringLiteral("Not reaching the node: it is not known on the network.");
    case NodeCommandResult::notConnected:
        return QStringLiteral("Not reaching the node: its Bluetooth link is down.");
    case NodeCommandResult::noTransport:
        return QStringLiteral("Not reaching the node: no way to send to it.");
    }
    return {};
}

} // namespace kl
