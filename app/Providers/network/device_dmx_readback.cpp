/*
 * Keeps a copy of one node's merged DMX values current by turning registry and output signals into
 * rereads. A registry change is handled at once and may pick another universe, while output
 * changes only schedule a read; both paths end in reread(), which signals only when the values
 * differ.
 */
#include "Providers/network/device_dmx_readback.h"

#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"

namespace kl {

DeviceDmxReadbackNotifier::DeviceDmxReadbackNotifier(
    std::shared_ptr<DiscoveredNodesNotifier> registry, std::shared_ptr<DmxOutput> output, Mac mac)
    : _registry(std::move(registry)), _output(std::move(output)), _mac(mac) {
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &DeviceDmxReadbackNotifier::recomputeUniverse);
    // A negative universe counts as a change to all of them: with universe 3 held, signals for 3
    // and -1 schedule a read and one for 4 does not.
    connect(_output.get(), &DmxOutput::mergedChanged, this, [this](int universe) {
        if (_universe && (universe < 0 || universe == *_universe)) scheduleReread();
    });
    connect(_output.get(), &DmxOutput::revisionChanged, this,
            &DeviceDmxReadbackNotifier::scheduleReread);
    recomputeUniverse();
}

void DeviceDmxReadbackNotifier::recomputeUniverse() {
    std::optional<int> universe;
    // The UDP entry wins when the node is known over both transports.
    const auto* node = _registry->node(NodeId{_mac, TransportType::udp});
    if (!node) node = _registry->node(NodeId{_mac, TransportType::zazezevuBle});
    if (node)
        if (auto reply = node->primaryReply()) universe = reply->universe();
    // An unchanged universe is still read again while it has no values. Losing the universe also
    // gets past this check, and reread() then clears the values.
    if (universe == _universe && (_values || !universe)) return;
    _universe = universe;
    reread();
}

void DeviceDmxReadbackNotifier::scheduleReread() {
    if (_pending.active()) return;
    _pending = kl::clock().singleShot(Micros(0), [this] { reread(); });
}

void DeviceDmxReadbackNotifier::reread() {
    // A direct call from recomputeUniverse() makes a scheduled read redundant.
    _pending.cancel();
    std::optional<QByteArray> values;
    if (_universe) values = _output->readMergedBuffer(*_universe);
    if (values == _values) return;
    _values = std::move(values);
    emit changed();
}

Family<DeviceDmxReadbackNotifier, Mac> deviceDmxReadbackProvider{
    "deviceDmxReadbackProvider",
    [](Ref& ref, const Mac& mac) {
        return std::make_shared<DeviceDmxReadbackNotifier>(ref.read(discoveredNodesProvider),
                                                           ref.read(dmxOutputProvider), mac);
    },
    /*autoDispose=*/true};

} // namespace kl
