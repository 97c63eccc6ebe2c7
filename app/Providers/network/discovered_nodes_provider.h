#pragma once
// The node registry: every node the system currently knows, heard over UDP (ArtPollReply) or
// seen over Bluetooth (advertisements, and replies carried over the link). Each change
// publishes a new map; readers hold a snapshot that never changes under them.
//
// UDP nodes age on the clock: one step of signal strength per silent 5 s prune tick, removed
// when it would reach 0. Bluetooth nodes are never aged; their advertisements are buffered and
// published at most once per 2 s.
//
// A flood of made-up nodes must not take the machine's memory: the registry keeps at most
// kMaxUdpNodes UDP nodes, with one log line per flood. A new node past that takes the place
// of the stalest (least recently heard) that has missed the polls (silent for
// kAnsweringWindow); a node that answers the polls is never dropped for one that answers the
// same polls, so when more nodes answer than the bound, the ones that came first stay and
// the others stay out, round after round, until a place falls silent: the list does not
// churn. A node something uses (the use query: a fixture of a patch is linked to it, or it
// routes a universe the patches' fixtures are on) is never dropped to make room, only aged
// out as any node is: a flood cannot take the patched node and its routes. When no node can
// make room, a new node is taken past the bound only when a fixture is linked to it (there
// are no more of those than fixtures); any other waits for room (admits() says so before the
// engine routes it), so made-up nodes cannot grow the registry without end.
//
// Inside a batch (beginBatch .. endBatch: the engine's slice of received datagrams) the
// changes are made on one copy and published once, at the end; a reader in between still
// sees every change made so far.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Providers/core/state_container.h"
#include "Providers/network/node_use.h"

#include <QObject>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kl {

// NodeId -> ArtnetNodeState in insertion order: a new node is appended, an updated node
// keeps its place. Found through a hashed index.
class NodeMap {
public:
    using Entry = std::pair<NodeId, ArtnetNodeState>;

    NodeMap() = default;
    // A copy with room for `room` more entries: a copy made to be changed grows without
    // doubling its whole list for the first new node.
    NodeMap(const NodeMap& other, std::size_t room);

    const ArtnetNodeState* find(const NodeId& id) const;
    bool contains(const NodeId& id) const { return find(id) != nullptr; }
    // Replaces an existing entry in place, or appends.
    void put(const ArtnetNodeState& state);
    void put(ArtnetNodeState&& state);
    bool remove(const NodeId& id);
    // Removes every entry whose id is in ids, in one pass.
    void removeAll(const std::unordered_set<NodeId>& ids);
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }
    const std::vector<Entry>& entries() const { return _entries; }

private:
    void reindexFrom(std::size_t first);
    std::vector<Entry> _entries;
    std::unordered_map<NodeId, std::size_t> _index;
};

class DiscoveredNodesNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    static constexpr Micros kPruneInterval = std::chrono::seconds(5);
    static constexpr Micros kBleFlushDelay = std::chrono::seconds(2);
    // Twice the largest rig the system is made for; what a flood brings past it stays out.
    static constexpr std::size_t kMaxUdpNodes = 2048;
    // A node heard within this long answers the polls (one every 5 s; a reply may come late
    // in one round and early in the next), and keeps its place in a full registry.
    static constexpr Micros kAnsweringWindow = 2 * kPruneInterval;

    explicit DiscoveredNodesNotifier(QObject* parent = nullptr);
    ~DiscoveredNodesNotifier() override;

    // The published map (never null, never changed after publication).
    std::shared_ptr<const NodeMap> state() const;
    const ArtnetNodeState* node(const NodeId& id) const { return current().find(id); }
    int count() const { return int(current().size()); }
    std::size_t udpCount() const { return _udpByAge.size(); }
    // The MAC of the first node (in the map's order) whose address is `address`. Reads the
    // changes of a running batch as they stand without publishing them: a flood of datagrams
    // from known addresses costs no copy of the map.
    std::optional<Mac> macAt(const QHostAddress& address) const;

    // Changes between the two publish once, at the end (nested: at the outer end).
    void beginBatch();
    void endBatch();

    void handlePollReply(const Mac& mac, const PollReplyPtr& reply,
                         TransportType transport = TransportType::udp);
    // Whether a UDP ArtPollReply of the node would be taken now: it is known, there is room
    // or a place that has missed the polls, or a fixture is linked to it. Changes nothing
    // but the flood's one log line.
    bool admits(const NodeId& id);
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
    // What uses a UDP node, so that making room passes it by. Set by the Art-Net engine;
    // without one no node counts as used.
    using NodeUse = kl::NodeUse;
    using UseQuery = std::function<NodeUse(const NodeId&)>;
    void setUseQuery(UseQuery query) { _use = std::move(query); }

    // Told of the UDP nodes that aged out, were made room for or removed, all of one prune
    // tick at once (the engine drops their routes), and of a new node not taken for want of
    // room; not of the registry emptied at once, which a restart of the engine follows.
    std::function<void(const std::vector<NodeId>&)> onUdpNodesGone;

    // Stops the timers (the provider's disposal).
    void dispose();

signals:
    // A new map was published.
    void changed();

private:
    const NodeMap& current() const { return _draft ? *_draft : *_state; }
    // The map to change: a copy of the published one, made once per batch.
    NodeMap& edit();
    // The draft (or next) becomes the state; changed() now, or at the batch's end.
    void commit();
    void publish(std::shared_ptr<NodeMap> next);
    // The UDP nodes by when they were last heard, the stalest first.
    void touchUdp(const NodeId& id);
    void forgetUdp(const NodeId& id);
    NodeUse useOf(const NodeId& id) const { return _use ? _use(id) : NodeUse::none; }
    // Drops the stalest UDP nodes nothing uses that have missed the polls; false when there
    // is none.
    bool dropStalestUdp(WallTime now);
    // Whether dropStalestUdp would find a node to drop.
    bool roomToMake(WallTime now) const;
    void noteFlood();
    WallTime lastHeard(const NodeId& id) const;
    void scheduleBleFlush();
    void flushBleUpdates();
    void pruneExpired();
    bool linkUp(const Mac& mac) const { return _linkUp && _linkUp(mac); }

    // The published map, and the changes not yet published (inside a batch); state() makes
    // the draft the published map, so the next change copies again.
    mutable std::shared_ptr<const NodeMap> _state;
    mutable std::shared_ptr<NodeMap> _draft;
    int _batchDepth = 0;
    bool _changedInBatch = false;
    std::list<NodeId> _udpByAge;
    std::unordered_map<NodeId, std::list<NodeId>::iterator> _udpAgePlace;
    bool _floodLogged = false;
    // No node can make room before then: the stalest one that answers the polls misses them
    // at the earliest then, so a flood of new nodes past the bound costs no walk each.
    mutable std::optional<WallTime> _noRoomBefore;
    Timer _pruneTimer;
    std::vector<std::pair<NodeId, ArtnetNodeState>> _pendingBleUpdates;
    Timer _bleFlushTimer;
    std::map<NodeId, WallTime> _lastSeen;
    LinkUpQuery _linkUp;
    UseQuery _use;
};

using DiscoveredNodes = DiscoveredNodesNotifier;

extern Provider<DiscoveredNodesNotifier> discoveredNodesProvider;

} // namespace kl
