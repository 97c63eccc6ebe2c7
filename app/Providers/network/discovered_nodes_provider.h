#pragma once
// The node registry: every node the system currently knows, heard over UDP (ArtPollReply) or
// seen over Bluetooth (advertisements, and replies carried over the link). Each change
// publishes a new map; readers hold a snapshot that never changes under them.
//
// UDP nodes age on the clock: one step of signal strength per silent 5 s prune tick, removed
// when it would reach 0. Bluetooth nodes are never aged; their advertisements are buffered and
// published at most once per 2 s.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace kl {

// NodeId -> ArtnetNodeState in insertion order: a new node is appended, an updated node
// keeps its place.
class NodeMap {
public:
    using Entry = std::pair<NodeId, ArtnetNodeState>;

    const ArtnetNodeState* find(const NodeId& id) const;
    bool contains(const NodeId& id) const { return find(id) != nullptr; }
    // Replaces an existing entry in place, or appends.
    void put(const ArtnetNodeState& state);
    bool remove(const NodeId& id);
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    const std::vector<Entry>& entries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};

class DiscoveredNodesNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    static constexpr Micros kPruneInterval = std::chrono::seconds(5);
    static constexpr Micros kBleFlushDelay = std::chrono::seconds(2);

    explicit DiscoveredNodesNotifier(QObject* parent = nullptr);
    ~DiscoveredNodesNotifier() override;

    // The published map (never null, never changed after publication).
    std::shared_ptr<const NodeMap> state() const { return _state; }
    const ArtnetNodeState* node(const NodeId& id) const { return _state->find(id); }
    int count() const { return int(_state->size()); }

    void handlePollReply(const Mac& mac, const PollReplyPtr& reply,
                         TransportType transport = TransportType::udp);
    void handleBleDevice(const std::optional<QString>& advertisedName, const QString& deviceId,
                         const Mac& mac, const DeviceProfile& profile, int rssi);
    void handleIpProgReply(const Mac& mac, const QHostAddress& address,
                           const ArtnetIpProgReplyPacket& reply,
                           TransportType transport = TransportType::udp);
    void handleShowPlaybackFileInfo(const Mac& mac, const ShowPlayerStatus& info,
                                    TransportType transport);
    void updateNode(const NodeId& id,
                    const std::function<ArtnetNodeState(const ArtnetNodeState&)>& change);
    void removeNode(const NodeId& id);
    void removeUnpairedBle();
    std::set<Mac> removeAllExceptConnectedBle();

    // Whether a node's Bluetooth link is connected or connecting. Set by the Bluetooth
    // connection manager; without one every link counts as down.
    using LinkUpQuery = std::function<bool(const Mac&)>;
    void setLinkUpQuery(LinkUpQuery query) { _linkUp = std::move(query); }

    // Stops the timers (the provider's disposal).
    void dispose();

signals:
    // A new map was published.
    void changed();

private:
    void publish(std::shared_ptr<const NodeMap> next);
    void scheduleBleFlush();
    void flushBleUpdates();
    void pruneExpired();
    bool linkUp(const Mac& mac) const { return _linkUp && _linkUp(mac); }

    std::shared_ptr<const NodeMap> _state;
    Timer _pruneTimer;
    std::vector<std::pair<NodeId, ArtnetNodeState>> _pendingBleUpdates;
    Timer _bleFlushTimer;
    std::map<NodeId, WallTime> _lastSeen;
    LinkUpQuery _linkUp;
};

using DiscoveredNodes = DiscoveredNodesNotifier;

extern Provider<DiscoveredNodesNotifier> discoveredNodesProvider;

} // namespace kl
