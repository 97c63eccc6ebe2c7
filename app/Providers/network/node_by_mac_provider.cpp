#include "Providers/network/node_by_mac_provider.h"

namespace kl {

NodeByMacNotifier::NodeByMacNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry, Mac mac)
    : _registry(std::move(registry)), _mac(mac) {
    _state = lookup(*_registry->state(), _mac);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &NodeByMacNotifier::recompute);
}

std::optional<ArtnetNodeState> NodeByMacNotifier::lookup(const NodeMap& nodes, const Mac& mac) {
    if (const ArtnetNodeState* s = nodes.find(NodeId{mac, TransportType::udp})) return *s;
    if (const ArtnetNodeState* s = nodes.find(NodeId{mac, TransportType::zazezevuBle})) return *s;
    return std::nullopt;
}

bool NodeByMacNotifier::sameState(const std::optional<ArtnetNodeState>& a,
                                  const std::optional<ArtnetNodeState>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    auto netBytes = [](const ArtnetNodeState& s) {
        return s.netConfig ? s.netConfig->udpPacket() : QByteArray();
    };
    return a->nodeId == b->nodeId && a->profile == b->profile && a->ipAddress == b->ipAddress &&
           a->bleDeviceId == b->bleDeviceId && a->bleAdvertisedName == b->bleAdvertisedName &&
           a->rssi == b->rssi && a->signalStrength == b->signalStrength &&
           a->portReplies == b->portReplies && a->proprietaryInfo == b->proprietaryInfo &&
           netBytes(*a) == netBytes(*b) && a->netConfig.has_value() == b->netConfig.has_value() &&
           a->showPlayerInfo == b->showPlayerInfo && a->lastSeen == b->lastSeen;
}

void NodeByMacNotifier::recompute() {
    auto next = lookup(*_registry->state(), _mac);
    if (sameState(next, _state)) return;
    _state = std::move(next);
    emit changed();
}

Family<NodeByMacNotifier, Mac> nodeByMacProvider{"nodeByMacProvider",
                                                 [](Ref& ref, const Mac& mac) {
                                                     return std::make_shared<NodeByMacNotifier>(
                                                         ref.read(discoveredNodesProvider), mac);
                                                 },
                                                 /*autoDispose=*/true};

} // namespace kl
