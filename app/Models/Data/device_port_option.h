#pragma once
// One choice of the picker that links a fixture to a port of a network device.

#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kl {

struct DevicePortOption {
    std::optional<Mac> mac;  // none for "(No device)"
    std::optional<int> port; // from 0, over all of the node's replies in bind-index order
    QString label;
    std::optional<int> universe; // none when no reply covers the port

    // The label takes no part.
    bool operator==(const DevicePortOption& o) const {
        return mac == o.mac && port == o.port && universe == o.universe;
    }
    std::size_t hashCode() const;
    // "DevicePortOption(Stage (Uni 3), mac: 00:..., port: 0, uni: 3)"; none -> null.
    QString toString() const;
};

// What building the port choices needs to know of one discovered node. The node registry's
// node state provides it.
class DevicePortNode {
public:
    virtual ~DevicePortNode() = default;
    virtual NodeId nodeId() const = 0;
    // Sum over the node's ArtPollReply packets of NumPorts clamped to 0..4.
    virtual int portCount() const = 0;
    // The raw bytes of the primary reply (the packet with the smallest bind index).
    virtual QByteArray primaryReply() const = 0;
    // The 15-bit universe of a global port index, negative when no reply covers it.
    virtual int universeForPort(int port) const = 0;
};

// ShortName of an ArtPollReply: the 18 bytes at offsets 26..43, one character each, cut at
// the first NUL.
QString shortNameOfReply(const QByteArray& reply);

// "(No device)" first, then one choice per port of each node, in the given (registry) order.
std::vector<DevicePortOption>
buildDevicePortOptions(const std::vector<const DevicePortNode*>& nodes);

// The choices' labels, in order, as the picker shows them.
QStringList labelsOf(const std::vector<DevicePortOption>& options);

} // namespace kl
