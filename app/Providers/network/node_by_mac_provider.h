#pragma once
// The registry entry of one MAC: its udp entry, else its Bluetooth entry, else none.
// Recomputed whenever the registry publishes; changed() fires only when the entry differs.

#include "Providers/network/discovered_nodes_provider.h"

#include <QObject>
#include <optional>

namespace kl {

class NodeByMacNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
public:
    NodeByMacNotifier(std::shared_ptr<DiscoveredNodesNotifier> registry, Mac mac);

    const Mac& mac() const { return _mac; }
    const std::optional<ArtnetNodeState>& state() const { return _state; }
    bool present() const { return _state.has_value(); }

    // The udp entry of mac in the map, else its zazezevuBle entry, else none.
    static std::optional<ArtnetNodeState> lookup(const NodeMap& nodes, const Mac& mac);
    // Whether two entries show the same thing (a rebuild would change nothing).
    static bool sameState(const std::optional<ArtnetNodeState>& a,
                          const std::optional<ArtnetNodeState>& b);

signals:
    void changed();

private:
    void recompute();

    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    Mac _mac;
    std::optional<ArtnetNodeState> _state;
};

// nodeByMacProvider(mac); dropped when its last user releases it.
extern Family<NodeByMacNotifier, Mac> nodeByMacProvider;

} // namespace kl
