#pragma once
// One Art-Net universe routed to one output port of one node, and a row of the routing list.

#include "Models/Data/channel_range.h"
#include "Models/Data/node_id.h"

#include <memory>
#include <optional>
#include <vector>

namespace kl {

// The DMX sink that serves a route (the UDP Art-Net sink or the Bluetooth sink), as far as the
// domain model needs it: only its kind. The network layer's sinks implement it.
class DmxTransport {
public:
    virtual ~DmxTransport() = default;
    virtual TransportType transportType() const = 0;
};

class UniverseRoute {
public:
    // `activeRanges`, when set, are the only channels the route must carry; the route keeps
    // its own copy. A null transport counts as UDP.
    UniverseRoute(int universe, NodeId node, int physicalPort,
                  std::shared_ptr<const DmxTransport> transport,
                  std::optional<std::vector<ChannelRange>> activeRanges = std::nullopt)
        : _universe(universe), _node(std::move(node)), _physicalPort(physicalPort),
          _transport(std::move(transport)), _activeRanges(std::move(activeRanges)) {}

    int universe() const { return _universe; }
    const NodeId& node() const { return _node; }
    int physicalPort() const { return _physicalPort; }
    const std::shared_ptr<const DmxTransport>& transport() const { return _transport; }
    TransportType transportType() const {
        return _transport ? _transport->transportType() : TransportType::udp;
    }
    const std::optional<std::vector<ChannelRange>>& activeRanges() const { return _activeRanges; }

    // Transports compare by kind only.
    bool operator==(const UniverseRoute& o) const {
        return _universe == o._universe && _node == o._node && _physicalPort == o._physicalPort &&
               transportType() == o.transportType() && _activeRanges == o._activeRanges;
    }
    std::size_t hashCode() const;
    // "UniverseRoute(universe: 1, node: NodeId(...), physicalPort: 0[, activeRanges: [...]])".
    QString toString() const;

private:
    int _universe;
    NodeId _node;
    int _physicalPort;
    std::shared_ptr<const DmxTransport> _transport;
    std::optional<std::vector<ChannelRange>> _activeRanges;
};

// One row of the universe routing list. Compared by identity only.
struct UniverseRouteInfo {
    int uni = 0;
    QString nodeName = QStringLiteral("Unknown");
    Mac mac;
    int portIndex = 0;
    TransportType transport = TransportType::udp;
    bool online = false;

    // "UniverseRouteInfo(uni: 1, Stage port 1, udp, online: true)".
    QString toString() const {
        return QStringLiteral("UniverseRouteInfo(uni: ") + QString::number(uni) +
               QStringLiteral(", ") + nodeName + QStringLiteral(" port ") +
               QString::number(portIndex + 1) + QStringLiteral(", ") +
               transportTypeName(transport) + QStringLiteral(", online: ") +
               (online ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")");
    }
};

} // namespace kl

template <> struct std::hash<kl::UniverseRoute> {
    std::size_t operator()(const kl::UniverseRoute& r) const noexcept { return r.hashCode(); }
};
