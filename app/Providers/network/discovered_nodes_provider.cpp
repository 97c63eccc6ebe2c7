#include "Providers/network/discovered_nodes_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/memory_trim.h"
#include "Models/Data/artnet/profiles/profile_registry.h"

#include <algorithm>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("DiscoveredNodes")};

bool sameReplyBytes(const ArtnetPollReplyPacket& a, const ArtnetPollReplyPacket& b) {
    auto x = a.packet();
    auto y = b.packet();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// NodeMap

NodeMap::NodeMap(const NodeMap& other, std::size_t room) : _index(other._index) {
    _entries.reserve(other._entries.size() + room);
    _entries.insert(_entries.end(), other._entries.begin(), other._entries.end());
}

const ArtnetNodeState* NodeMap::find(const NodeId& id) const {
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

void NodeMap::put(const ArtnetNodeState& state) {
    put(ArtnetNodeState(state));
}

void NodeMap::put(ArtnetNodeState&& state) {
    if (auto it = _index.find(state.nodeId); it != _index.end()) {
        _entries[it->second].second = std::move(state);
        return;
    }
    _index.emplace(state.nodeId, _entries.size());
    NodeId id = state.nodeId;
    _entries.emplace_back(std::move(id), std::move(state));
}

void NodeMap::reindexFrom(std::size_t first) {
    for (std::size_t i = first; i < _entries.size(); ++i)
        _index[_entries[i].first] = i;
}

bool NodeMap::remove(const NodeId& id) {
    auto it = _index.find(id);
    if (it == _index.end()) return false;
    const std::size_t at = it->second;
    _index.erase(it);
    _entries.erase(_entries.begin() + std::ptrdiff_t(at));
    reindexFrom(at);
    return true;
}

void NodeMap::removeAll(const std::unordered_set<NodeId>& ids) {
    if (ids.empty()) return;
    std::size_t first = _entries.size();
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (ids.count(_entries[i].first)) {
            first = i;
            break;
        }
    if (first == _entries.size()) return;
    for (const auto& id : ids)
        _index.erase(id);
    auto end = std::remove_if(_entries.begin() + std::ptrdiff_t(first), _entries.end(),
                              [&](const Entry& e) { return ids.count(e.first) > 0; });
    _entries.erase(end, _entries.end());
    reindexFrom(first);
}

// ---------------------------------------------------------------------------------------------
// DiscoveredNodesNotifier

DiscoveredNodesNotifier::DiscoveredNodesNotifier(QObject* parent)
    : QObject(parent), _state(std::make_shared<NodeMap>()) {
    _pruneTimer = clock().periodic(kPruneInterval, [this] { pruneExpired(); });
}

DiscoveredNodesNotifier::~DiscoveredNodesNotifier() {
    dispose();
}

void DiscoveredNodesNotifier::dispose() {
    _pruneTimer.cancel();
    _bleFlushTimer.cancel();
}

std::shared_ptr<const NodeMap> DiscoveredNodesNotifier::state() const {
    // A reader holds what it gets unchanged: the draft becomes the published map.
    if (_draft) _state = std::move(_draft);
    return _state;
}

std::optional<Mac> DiscoveredNodesNotifier::macAt(const QHostAddress& address) const {
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    for (const auto& [id, node] : current()) {
        if (!node.ipAddress) continue;
        if (v4) {
            bool ok = false;
            if (node.ipAddress->toIPv4Address(&ok) == ip && ok) return id.mac;
            if (node.ipAddress->protocol() == QAbstractSocket::IPv4Protocol) continue;
        }
        if (node.ipAddress->isEqual(address)) return id.mac;
    }
    return std::nullopt;
}

void DiscoveredNodesNotifier::beginBatch() {
    ++_batchDepth;
}

void DiscoveredNodesNotifier::endBatch() {
    if (_batchDepth == 0 || --_batchDepth > 0 || !_changedInBatch) return;
    _changedInBatch = false;
    commit();
}

NodeMap& DiscoveredNodesNotifier::edit() {
    // Room for a slice of new nodes (a batch is one slice of the engine's events).
    constexpr std::size_t kRoom = 64;
    if (!_draft) _draft = std::make_shared<NodeMap>(*_state, kRoom);
    return *_draft;
}

void DiscoveredNodesNotifier::commit() {
    if (_batchDepth > 0) {
        _changedInBatch = true;
        return;
    }
    if (_draft) _state = std::move(_draft);
    emit changed();
}

void DiscoveredNodesNotifier::publish(std::shared_ptr<NodeMap> next) {
    _draft = std::move(next);
    commit();
}

void DiscoveredNodesNotifier::touchUdp(const NodeId& id) {
    if (auto it = _udpAgePlace.find(id); it != _udpAgePlace.end()) {
        _udpByAge.splice(_udpByAge.end(), _udpByAge, it->second);
        return;
    }
    _udpAgePlace.emplace(id, _udpByAge.insert(_udpByAge.end(), id));
}

void DiscoveredNodesNotifier::forgetUdp(const NodeId& id) {
    if (auto it = _udpAgePlace.find(id); it != _udpAgePlace.end()) {
        _udpByAge.erase(it->second);
        _udpAgePlace.erase(it);
    }
}

WallTime DiscoveredNodesNotifier::lastHeard(const NodeId& id) const {
    if (auto seen = _lastSeen.find(id); seen != _lastSeen.end()) return seen->second;
    const ArtnetNodeState* e = current().find(id);
    return e ? e->lastSeen : WallTime{};
}

// The age order is the order of the last replies, so the walk ends at the first node that
// answers the polls: every node after it was heard later still.
bool DiscoveredNodesNotifier::roomToMake(WallTime now) const {
    // (A wall clock set back leaves a moment farther off than the window: walked again.)
    if (_noRoomBefore && now < *_noRoomBefore && *_noRoomBefore - now <= kAnsweringWindow)
        return false;
    for (const NodeId& id : _udpByAge) {
        const WallTime last = lastHeard(id);
        if (now - last < kAnsweringWindow) {
            _noRoomBefore = last + kAnsweringWindow;
            return false;
        }
        if (useOf(id) == NodeUse::none) return true;
    }
    // Every node has missed the polls and is in use: they age out within the prune's time.
    _noRoomBefore = now + kPruneInterval;
    return false;
}

void DiscoveredNodesNotifier::noteFlood() {
    if (_floodLogged) return;
    _floodLogged = true;
    Logs::warn.print(QStringLiteral("More than %1 nodes answer: the ones past that are left out "
                                    "until others fall silent (a flood of replies?)")
                         .arg(kMaxUdpNodes),
                     kLog);
}

// Makes room for a new UDP node: the stalest eighth of the nodes nothing uses that have missed
// the polls goes at once, so a flood of new nodes costs one pass over the map per eighth and
// not one per node. A node in use stays where it is in the age order, and goes only when it
// ages out; a node that answers the polls stays, and the new one waits.
bool DiscoveredNodesNotifier::dropStalestUdp(WallTime now) {
    noteFlood();
    if (!roomToMake(now)) return false;
    std::unordered_set<NodeId> drop;
    const std::size_t count = std::max<std::size_t>(1, kMaxUdpNodes / 8);
    for (auto it = _udpByAge.begin(); drop.size() < count && it != _udpByAge.end();) {
        const NodeId id = *it++;
        if (now - lastHeard(id) < kAnsweringWindow) break;
        if (useOf(id) != NodeUse::none) continue;
        forgetUdp(id);
        _lastSeen.erase(id);
        drop.insert(id);
    }
    if (drop.empty()) return false;
    edit().removeAll(drop);
    if (onUdpNodesGone) onUdpNodesGone(std::vector<NodeId>(drop.begin(), drop.end()));
    return true;
}

bool DiscoveredNodesNotifier::admits(const NodeId& id) {
    if (id.transport != TransportType::udp || _udpByAge.size() < kMaxUdpNodes ||
        current().contains(id))
        return true;
    noteFlood();
    return roomToMake(clock().now()) || useOf(id) == NodeUse::linked;
}

void DiscoveredNodesNotifier::handlePollReply(const Mac& mac, const PollReplyPtr& reply,
                                              TransportType transport) {
    if (!reply) return;
    const NodeId id{mac, transport};
    const WallTime now = clock().now();
    const int key = bindIndexKey(*reply);
    // The common case first: the same bytes as the stored reply give the same profile and
    // the same address, the one the entry holds unless an ArtIpProgReply (or the reply of
    // another bind index) set another since.
    if (const ArtnetNodeState* e = current().find(id);
        e && e->signalStrength == ArtnetNodeState::kFullSignal && !e->netConfig &&
        e->portReplies.size() == 1) {
        auto stored = e->portReplies.find(key);
        if (stored != e->portReplies.end() && sameReplyBytes(*stored->second, *reply)) {
            _lastSeen[id] = now;
            if (transport == TransportType::udp) touchUdp(id);
            return;
        }
    }
    const ArtnetNodeState* existing = current().find(id);
    // A new node in a full registry: it waits unless a place has missed the polls or a fixture
    // is linked to it (the patched node answering again after it aged out). What the engine
    // made of its reply goes with it, or its routes would send to a node the registry lacks.
    if (!existing && transport == TransportType::udp && _udpByAge.size() >= kMaxUdpNodes &&
        !dropStalestUdp(now) && useOf(id) != NodeUse::linked) {
        if (onUdpNodesGone) onUdpNodesGone({id});
        return;
    }
    const DeviceProfile& profile = identifyProfile(*reply);
    std::optional<QHostAddress> ip;
    {
        QHostAddress parsed;
        if (parsed.setAddress(profile.readIpAddress(*reply))) ip = parsed;
    }
    _lastSeen[id] = now;
    if (existing) {
        if (transport == TransportType::udp) touchUdp(id);
        // An identical reply at full strength costs only its freshness.
        const std::optional<QHostAddress> newIp = ip ? ip : existing->ipAddress;
        auto stored = existing->portReplies.find(key);
        if (existing->signalStrength == ArtnetNodeState::kFullSignal &&
            stored != existing->portReplies.end() && newIp == existing->ipAddress &&
            sameReplyBytes(*stored->second, *reply))
            return;
    }
    auto proprietary = profile.parseProprietaryFields(*reply);

    if (!existing) {
        if (transport == TransportType::udp) touchUdp(id);
        ArtnetNodeState s;
        s.nodeId = id;
        s.profile = &profile;
        s.proprietaryInfo = std::move(proprietary);
        s.ipAddress = ip;
        s.signalStrength = ArtnetNodeState::kFullSignal;
        s.portReplies = {{key, reply}};
        s.lastSeen = now;
        edit().put(std::move(s));
        commit();
        return;
    }
    const std::optional<QHostAddress> newIp = ip ? ip : existing->ipAddress;
    ArtnetNodeState s = *existing;
    s.profile = &profile;
    s.proprietaryInfo = std::move(proprietary);
    s.ipAddress = newIp;
    s.signalStrength = ArtnetNodeState::kFullSignal;
    s.portReplies[key] = reply;
    s.lastSeen = now;
    edit().put(std::move(s));
    commit();
}

void DiscoveredNodesNotifier::handleBleDevice(const std::optional<QString>& advertisedName,
                                              const QString& deviceId, const Mac& mac,
                                              const DeviceProfile& profile, int rssi) {
    const NodeId id{mac, TransportType::zazezevuBle};
    const std::optional<QString> name =
        advertisedName && !advertisedName->isEmpty() ? advertisedName : std::nullopt;
    const ArtnetNodeState* existing = current().find(id);
    auto pending = std::find_if(_pendingBleUpdates.begin(), _pendingBleUpdates.end(),
                                [&](const auto& e) { return e.first == id; });
    if (!existing && pending != _pendingBleUpdates.end()) existing = &pending->second;
    if (existing) {
        ArtnetNodeState s = *existing;
        s.bleDeviceId = deviceId;
        if (name) s.bleAdvertisedName = name;
        s.rssi = rssi;
        s.signalStrength = ArtnetNodeState::kFullSignal;
        s.lastSeen = clock().now();
        if (pending != _pendingBleUpdates.end()) {
            pending->second = s;
        } else {
            _pendingBleUpdates.emplace_back(id, s);
        }
        scheduleBleFlush();
        return;
    }
    Logs::debug.print(QStringLiteral("Adding BLE node ") + mac.toString(), kLog);
    ArtnetNodeState s;
    s.nodeId = id;
    s.profile = &profile;
    s.bleDeviceId = deviceId;
    s.bleAdvertisedName = name;
    s.rssi = rssi;
    s.signalStrength = ArtnetNodeState::kFullSignal;
    s.lastSeen = clock().now();
    auto next = std::make_shared<NodeMap>(current());
    next->put(s);
    publish(std::move(next));
}

void DiscoveredNodesNotifier::scheduleBleFlush() {
    if (_bleFlushTimer.active()) return;
    _bleFlushTimer = clock().singleShot(kBleFlushDelay, [this] { flushBleUpdates(); });
}

void DiscoveredNodesNotifier::flushBleUpdates() {
    _bleFlushTimer.cancel();
    if (_pendingBleUpdates.empty()) return;
    auto next = std::make_shared<NodeMap>(current());
    for (const auto& [id, update] : _pendingBleUpdates) {
        const ArtnetNodeState* current = next->find(id);
        if (!current) continue; // removed meanwhile: not brought back
        ArtnetNodeState s = *current;
        s.bleDeviceId = update.bleDeviceId;
        s.bleAdvertisedName = update.bleAdvertisedName;
        s.rssi = update.rssi;
        s.signalStrength = update.signalStrength;
        s.lastSeen = update.lastSeen;
        next->put(s);
    }
    _pendingBleUpdates.clear();
    publish(std::move(next));
}

void DiscoveredNodesNotifier::handleIpProgReply(const Mac& mac, const QHostAddress& address,
                                                const ArtnetIpProgReplyPacket& reply,
                                                TransportType transport) {
    updateNode(NodeId{mac, transport}, [&](const ArtnetNodeState& old) {
        ArtnetNodeState s = old;
        s.ipAddress = address;
        s.netConfig = reply;
        return s;
    });
}

void DiscoveredNodesNotifier::handleShowPlaybackFileInfo(const Mac& mac,
                                                         const ShowPlayerStatus& info,
                                                         TransportType transport) {
    updateNode(NodeId{mac, transport}, [&](const ArtnetNodeState& old) {
        ArtnetNodeState s = old;
        s.showPlayerInfo = info;
        return s;
    });
}

void DiscoveredNodesNotifier::updateNode(
    const NodeId& id, const std::function<ArtnetNodeState(const ArtnetNodeState&)>& change) {
    const ArtnetNodeState* existing = current().find(id);
    if (!existing) return;
    ArtnetNodeState s = change(*existing);
    s.nodeId = id; // the key never changes
    edit().put(std::move(s));
    commit();
}

void DiscoveredNodesNotifier::removeNode(const NodeId& id) {
    if (!current().contains(id)) return;
    Logs::debug.print(QStringLiteral("Removing node ") + id.toString(), kLog);
    _lastSeen.erase(id);
    forgetUdp(id);
    edit().remove(id);
    commit();
    if (id.transport == TransportType::udp && onUdpNodesGone) onUdpNodesGone({id});
}

void DiscoveredNodesNotifier::pruneExpired() {
    if (!_pendingBleUpdates.empty()) flushBleUpdates();
    if (current().empty()) return;
    const WallTime now = clock().now();
    auto next = std::make_shared<NodeMap>();
    bool anyStale = false;
    std::size_t expired = 0;
    std::vector<NodeId> gone;
    for (const auto& [id, entry] : current()) {
        if (id.transport == TransportType::zazezevuBle) {
            next->put(entry);
            continue;
        }
        auto seen = _lastSeen.find(id);
        const WallTime last = seen != _lastSeen.end() ? seen->second : entry.lastSeen;
        if (now - last < kPruneInterval) {
            next->put(entry);
            continue;
        }
        anyStale = true;
        const int strength = entry.signalStrength - 1;
        if (strength > 0) {
            ArtnetNodeState s = entry;
            s.signalStrength = strength;
            next->put(s);
        } else {
            _lastSeen.erase(id);
            forgetUdp(id);
            ++expired;
            gone.push_back(id);
            Logs::debug.print(QStringLiteral("Node ") + id.toString() +
                                  QStringLiteral(" expired (TTL reached 0)"),
                              kLog);
        }
    }
    // A flood that has aged out may be logged again when the next one comes.
    if (_udpByAge.size() < kMaxUdpNodes * 3 / 4) _floodLogged = false;
    if (anyStale) publish(std::move(next));
    if (!gone.empty() && onUdpNodesGone) onUdpNodesGone(gone);
    if (expired == 0) return;
    // The index of the nodes by age keeps its buckets when emptied: a storm's go with it.
    if (_udpAgePlace.empty()) decltype(_udpAgePlace)().swap(_udpAgePlace);
    // What the nodes took is given back to the system once they have gone: the allocator
    // keeps freed memory of its own accord. Not at once: the list's rows and the worker's
    // routes of the nodes go on later turns of the loops, and are gone by the trim.
    giveBackFreedMemorySoon();
}

void DiscoveredNodesNotifier::removeUnpairedBle() {
    if (current().empty()) return;
    auto next = std::make_shared<NodeMap>();
    for (const auto& [id, entry] : current()) {
        if (id.transport == TransportType::udp || linkUp(id.mac)) next->put(entry);
    }
    if (next->size() != current().size()) publish(std::move(next));
}

std::set<Mac> DiscoveredNodesNotifier::removeAllExceptConnectedBle() {
    _lastSeen.clear();
    _udpByAge.clear();
    _udpAgePlace.clear();
    _floodLogged = false;
    _noRoomBefore.reset();
    std::set<Mac> kept;
    if (current().empty()) return kept;
    auto next = std::make_shared<NodeMap>();
    for (const auto& [id, entry] : current()) {
        if (id.transport == TransportType::zazezevuBle && linkUp(id.mac)) {
            next->put(entry);
            kept.insert(id.mac);
        }
    }
    Logs::debug.print(QStringLiteral("Removing all nodes except ") + QString::number(next->size()) +
                          QStringLiteral(" connected BLE device(s)"),
                      kLog);
    publish(std::move(next));
    return kept;
}

Provider<DiscoveredNodesNotifier> discoveredNodesProvider{
    "discoveredNodesProvider", [](Ref& ref) {
        auto nodes = std::make_shared<DiscoveredNodesNotifier>();
        std::weak_ptr<DiscoveredNodesNotifier> weak = nodes;
        ref.onDispose([weak] {
            if (auto n = weak.lock()) n->dispose();
        });
        return nodes;
    }};

} // namespace kl
