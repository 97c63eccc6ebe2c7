#include "Providers/network/discovered_nodes_provider.h"

#include "Controllers/Helpers/logs.h"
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

const ArtnetNodeState* NodeMap::find(const NodeId& id) const {
    for (const auto& e : _entries) {
        if (e.first == id) return &e.second;
    }
    return nullptr;
}

void NodeMap::put(const ArtnetNodeState& state) {
    for (auto& e : _entries) {
        if (e.first == state.nodeId) {
            e.second = state;
            return;
        }
    }
    _entries.emplace_back(state.nodeId, state);
}

bool NodeMap::remove(const NodeId& id) {
    auto it = std::find_if(_entries.begin(), _entries.end(),
                           [&](const Entry& e) { return e.first == id; });
    if (it == _entries.end()) return false;
    _entries.erase(it);
    return true;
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

void DiscoveredNodesNotifier::publish(std::shared_ptr<const NodeMap> next) {
    _state = std::move(next);
    emit changed();
}

void DiscoveredNodesNotifier::handlePollReply(const Mac& mac, const PollReplyPtr& reply,
                                              TransportType transport) {
    if (!reply) return;
    const NodeId id{mac, transport};
    const DeviceProfile& profile = identifyProfile(*reply);
    auto proprietary = profile.parseProprietaryFields(*reply);
    const int key = bindIndexKey(*reply);
    std::optional<QHostAddress> ip;
    {
        QHostAddress parsed;
        if (parsed.setAddress(profile.readIpAddress(*reply))) ip = parsed;
    }
    const WallTime now = clock().now();
    _lastSeen[id] = now;

    const ArtnetNodeState* existing = _state->find(id);
    if (!existing) {
        ArtnetNodeState s;
        s.nodeId = id;
        s.profile = &profile;
        s.proprietaryInfo = std::move(proprietary);
        s.ipAddress = ip;
        s.signalStrength = ArtnetNodeState::kFullSignal;
        s.portReplies = {{key, reply}};
        s.lastSeen = now;
        auto next = std::make_shared<NodeMap>(*_state);
        next->put(s);
        publish(std::move(next));
        return;
    }
    const std::optional<QHostAddress> newIp = ip ? ip : existing->ipAddress;
    auto stored = existing->portReplies.find(key);
    if (existing->signalStrength == ArtnetNodeState::kFullSignal &&
        stored != existing->portReplies.end() && newIp == existing->ipAddress &&
        sameReplyBytes(*stored->second, *reply)) {
        return;
    }
    ArtnetNodeState s = *existing;
    s.profile = &profile;
    s.proprietaryInfo = std::move(proprietary);
    s.ipAddress = newIp;
    s.signalStrength = ArtnetNodeState::kFullSignal;
    s.portReplies[key] = reply;
    s.lastSeen = now;
    auto next = std::make_shared<NodeMap>(*_state);
    next->put(s);
    publish(std::move(next));
}

void DiscoveredNodesNotifier::handleBleDevice(const std::optional<QString>& advertisedName,
                                              const QString& deviceId, const Mac& mac,
                                              const DeviceProfile& profile, int rssi) {
    const NodeId id{mac, TransportType::zazezevuBle};
    const std::optional<QString> name =
        advertisedName && !advertisedName->isEmpty() ? advertisedName : std::nullopt;
    const ArtnetNodeState* existing = _state->find(id);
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
    auto next = std::make_shared<NodeMap>(*_state);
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
    auto next = std::make_shared<NodeMap>(*_state);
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
    const ArtnetNodeState* existing = _state->find(id);
    if (!existing) return;
    ArtnetNodeState s = change(*existing);
    s.nodeId = id; // the key never changes
    auto next = std::make_shared<NodeMap>(*_state);
    next->put(s);
    publish(std::move(next));
}

void DiscoveredNodesNotifier::removeNode(const NodeId& id) {
    if (!_state->contains(id)) return;
    Logs::debug.print(QStringLiteral("Removing node ") + id.toString(), kLog);
    _lastSeen.erase(id);
    auto next = std::make_shared<NodeMap>(*_state);
    next->remove(id);
    publish(std::move(next));
}

void DiscoveredNodesNotifier::pruneExpired() {
    if (!_pendingBleUpdates.empty()) flushBleUpdates();
    if (_state->empty()) return;
    const WallTime now = clock().now();
    auto next = std::make_shared<NodeMap>();
    bool anyStale = false;
    for (const auto& [id, entry] : *_state) {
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
            Logs::debug.print(QStringLiteral("Node ") + id.toString() +
                                  QStringLiteral(" expired (TTL reached 0)"),
                              kLog);
        }
    }
    if (anyStale) publish(std::move(next));
}

void DiscoveredNodesNotifier::removeUnpairedBle() {
    if (_state->empty()) return;
    auto next = std::make_shared<NodeMap>();
    for (const auto& [id, entry] : *_state) {
        if (id.transport == TransportType::udp || linkUp(id.mac)) next->put(entry);
    }
    if (next->size() != _state->size()) publish(std::move(next));
}

std::set<Mac> DiscoveredNodesNotifier::removeAllExceptConnectedBle() {
    _lastSeen.clear();
    std::set<Mac> kept;
    if (_state->empty()) return kept;
    auto next = std::make_shared<NodeMap>();
    for (const auto& [id, entry] : *_state) {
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
