#include "Providers/network/node_queries.h"

#include <algorithm>

namespace kl {

RegistryQueryNotifier::RegistryQueryNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry)
    : _registry(std::move(registry)) {
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this, [this] { recompute(); });
}

IsNodeOnlineNotifier::IsNodeOnlineNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry,
                                           Mac mac)
    : RegistryQueryNotifier(std::move(registry)), _mac(mac) {
    recompute();
}

void IsNodeOnlineNotifier::recompute() {
    const bool online = nodes().contains(NodeId{_mac, TransportType::udp}) ||
                        nodes().contains(NodeId{_mac, TransportType::zazezevuBle});
    if (online == _online) return;
    _online = online;
    emit changed();
}

NodeTransportsNotifier::NodeTransportsNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry,
                                               Mac mac)
    : RegistryQueryNotifier(std::move(registry)), _mac(mac) {
    recompute();
}

void NodeTransportsNotifier::recompute() {
    std::vector<TransportType> t;
    for (TransportType type : {TransportType::udp, TransportType::zazezevuBle}) {
        if (nodes().contains(NodeId{_mac, type})) t.push_back(type);
    }
    if (t == _transports) return;
    _transports = std::move(t);
    emit changed();
}

QString NodePortInfo::toString() const {
    return QStringLiteral("NodePortInfo(port: %1, bindIndex: %2, localIndex: %3, uni: %4)")
        .arg(port)
        .arg(bindIndex)
        .arg(localIndex)
        .arg(uni);
}

std::optional<NodePortInfo> NodePortInfo::of(const ArtnetNodeState& node, int port) {
    const auto at = node.locatePort(port);
    if (!at) return std::nullopt;
    return NodePortInfo{at->reply, at->bindIndex, at->localIndex, port,
                        at->reply->universeForPort(at->localIndex)};
}

NodePortInfoNotifier::NodePortInfoNotifier(std::shared_ptr<NodeByMacNotifier> node, int port)
    : _node(std::move(node)), _port(port) {
    if (_node->state()) _info = NodePortInfo::of(*_node->state(), _port);
    connect(_node.get(), &NodeByMacNotifier::changed, this, &NodePortInfoNotifier::recompute);
}

void NodePortInfoNotifier::recompute() {
    std::optional<NodePortInfo> next;
    if (_node->state()) next = NodePortInfo::of(*_node->state(), _port);
    const bool same =
        next.has_value() == _info.has_value() &&
        (!next || (next->reply == _info->reply && next->uni == _info->uni &&
                   next->bindIndex == _info->bindIndex && next->localIndex == _info->localIndex));
    if (same) return;
    _info = std::move(next);
    emit changed();
}

void SelectedPortNotifier::setPort(int port) {
    if (port == _port) return;
    _port = port;
    emit changed();
}

UniverseRoutesNotifier::UniverseRoutesNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry)
    : RegistryQueryNotifier(std::move(registry)) {
    _routes = build(nodes());
}

std::vector<UniverseRouteInfo> UniverseRoutesNotifier::build(const NodeMap& nodes) {
    std::vector<UniverseRouteInfo> rows;
    for (const auto& [id, node] : nodes) {
        const int count = node.portCount();
        if (count <= 0) continue;
        const QString name = node.displayName();
        for (int i = 0; i < count; ++i) {
            const int u = node.universeForPort(i);
            if (u < 0) continue;
            rows.push_back(UniverseRouteInfo{u, name, id.mac, i, id.transport, true});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.uni != b.uni) return a.uni < b.uni;
        return a.nodeName < b.nodeName;
    });
    return rows;
}

void UniverseRoutesNotifier::recompute() {
    auto next = build(nodes());
    auto key = [](const UniverseRouteInfo& r) {
        return std::make_tuple(r.uni, r.nodeName, r.mac, r.portIndex, r.transport, r.online);
    };
    const bool same = next.size() == _routes.size() &&
                      std::equal(next.begin(), next.end(), _routes.begin(),
                                 [&](const auto& a, const auto& b) { return key(a) == key(b); });
    if (same) return;
    _routes = std::move(next);
    emit changed();
}

Family<IsNodeOnlineNotifier, Mac> isNodeOnlineProvider{
    "isNodeOnlineProvider",
    [](Ref& ref, const Mac& mac) {
        return std::make_shared<IsNodeOnlineNotifier>(ref.read(discoveredNodesProvider), mac);
    },
    true};

Family<NodeTransportsNotifier, Mac> nodeTransportsProvider{
    "nodeTransportsProvider",
    [](Ref& ref, const Mac& mac) {
        return std::make_shared<NodeTransportsNotifier>(ref.read(discoveredNodesProvider), mac);
    },
    true};

Family<NodePortInfoNotifier, std::pair<Mac, int>> nodePortInfoProvider{
    "nodePortInfoProvider",
    [](Ref& ref, const std::pair<Mac, int>& arg) {
        return std::make_shared<NodePortInfoNotifier>(ref.read(nodeByMacProvider(arg.first)),
                                                      arg.second);
    },
    true};

Family<SelectedPortNotifier, Mac> selectedPortProvider{
    "selectedPortProvider",
    [](Ref&, const Mac&) { return std::make_shared<SelectedPortNotifier>(); }, true};

Provider<UniverseRoutesNotifier> universeRoutesProvider{
    "universeRoutesProvider",
    [](Ref& ref) {
        return std::make_shared<UniverseRoutesNotifier>(ref.read(discoveredNodesProvider));
    },
    true};

} // namespace kl
