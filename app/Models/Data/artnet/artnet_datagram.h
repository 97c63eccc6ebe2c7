#pragma once
// One received UDP datagram: its bytes, the sender's address and port. Packets that arrive
// over a node's Bluetooth link are wrapped the same way, from 127.0.0.1 port 0.

#include "Models/Data/node_id.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace kl {

struct ArtnetDatagram {
    QByteArray data;
    QHostAddress address;
    quint16 port = 0;
};

// A received ArtTodData, or an ArtRdm that answered no pending request, with the node that
// sent it; published by the engine for the RDM layer.
struct InboundArtnetFrame {
    NodeId node;
    ArtnetDatagram datagram;

    // "InboundArtnetFrame(NodeId(..., udp), 281 bytes)"
    QString toString() const {
        return QStringLiteral("InboundArtnetFrame(") + node.toString() + QStringLiteral(", ") +
               QString::number(datagram.data.size()) + QStringLiteral(" bytes)");
    }
};

} // namespace kl
