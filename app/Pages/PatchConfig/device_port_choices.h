#pragma once
// The node-port choices of the configure pages, read from one published map of the node
// registry (discovered_nodes_provider.h): "(No device)" first, then one choice per port of
// every node that has ports, each labelled with the node's short name and its universe
// (ArtnetNodeState::universeForPort).
//
//   auto options = kl::devicePortOptions(*registry->state());
//   int u = kl::linkedUniverse(node, port);   // negative ("no route") reads as 0
//
// Pure functions over values; any thread.

#include "Models/Data/artnet/artnet_node_state.h"
#include "Models/Data/device_port_option.h"

#include <vector>

namespace kl {

class NodeMap;

std::vector<DevicePortOption> devicePortOptions(const NodeMap& nodes);

// The universe a fixture linked to `port` of the node follows; a port no reply covers gives 0.
int linkedUniverse(const ArtnetNodeState& node, int port);

// How the RDM page names a node: the primary reply's short name, else its long name (both
// trimmed), else the Bluetooth advertised name, else the MAC.
QString nodeDisplayName(const ArtnetNodeState& node);

// Whether the text names a real node (not the broadcast address): none when it does not read.
std::optional<Mac> nodeMacOf(const QString& text);

} // namespace kl
