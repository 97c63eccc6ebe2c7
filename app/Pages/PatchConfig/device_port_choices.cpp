/*
 * Adapts the registry's entries to the DevicePortNode interface so that buildDevicePortOptions()
 * can turn them into choices, next to small helpers that read a universe, a display name or a MAC;
 * nothing is kept between calls.
 */
#include "Pages/PatchConfig/device_port_choices.h"

#include "Providers/network/discovered_nodes_provider.h"

namespace kl {

namespace {

// One registry entry as the port-choice builder sees it.
class NodePortView : public DevicePortNode {
public:
    explicit NodePortView(const ArtnetNodeState& s) : _s(s) {}
    NodeId nodeId() const override { return _s.nodeId; }
    int portCount() const override { return _s.portCount(); }
    QByteArray primaryReply() const override {
        const auto r = _s.primaryReply();
        return r ? r->udpPacket() : QByteArray();
    }
    int universeForPort(int port) const override { return _s.universeForPort(port); }

private:
    const ArtnetNodeState& _s;
};

} // namespace

std::vector<DevicePortOption> devicePortOptions(const NodeMap& nodes) {
    std::vector<NodePortView> views;
    // The pointers collected below point into this vector, so it must be complete before the first
    // is taken. The views hold references to the states in nodes, not copies.
    views.reserve(nodes.size());
    for (const auto& [id, state] : nodes)
        views.emplace_back(state);
    std::vector<const DevicePortNode*> ptrs;
    for (const auto& v : views)
        ptrs.push_back(&v);
    return buildDevicePortOptions(ptrs);
}

int linkedUniverse(const ArtnetNodeState& node, int port) {
    return std::max(0, node.universeForPort(port));
}

QString nodeDisplayName(const ArtnetNodeState& node) {
    if (const auto r = node.primaryReply()) {
        // A name made only of blanks is empty after trimming and falls through to the next source.
        if (const QString s = r->shortName().trimmed(); !s.isEmpty()) return s;
        if (const QString l = r->longName().trimmed(); !l.isEmpty()) return l;
    }
    if (node.bleAdvertisedName && !node.bleAdvertisedName->isEmpty())
        return *node.bleAdvertisedName;
    return node.nodeId.mac.toString();
}

std::optional<Mac> nodeMacOf(const QString& text) {
    const auto mac = Mac::tryParse(text.trimmed());
    // The configure pages use the broadcast address for "no device", so it names no node.
    if (!mac || *mac == Mac::broadcast) return std::nullopt;
    return mac;
}

} // namespace kl
