#pragma once
// How the request layer and node commands put a packet on the air. The Art-Net engine
// implements it over the network worker (UDP) and the Bluetooth link; tests use a fake or a
// loopback socket.

#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/node_id.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

namespace kl {

struct PacketSendOptions {
    // Destination; none means the network's broadcast address (the sender decides).
    std::optional<QHostAddress> ip;
    // The node the packet is for; a node with transport zazezevuBle is reached over its
    // Bluetooth link.
    std::optional<NodeId> targetNode;
    QString description;
    quint16 port = kArtnetPort;
};

class PacketSender {
public:
    virtual ~PacketSender() = default;
    // Sends one datagram. May throw when the transport is down; callers log and go on.
    virtual void sendPacket(const QByteArray& bytes, const PacketSendOptions& options) = 0;
};

using PacketSendFunction = std::function<void(const QByteArray&, const PacketSendOptions&)>;

} // namespace kl
