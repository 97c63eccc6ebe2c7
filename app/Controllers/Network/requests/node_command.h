#pragma once
// Packets to a node that expect no answer: one packet, or a burst of the same packet, over
// UDP (through the network worker) or over the node's Bluetooth link.
//
// The transports are installed by their owners: the Art-Net engine sets the UDP side while
// it lives, the Bluetooth discovery the link side. A packet with no transport is dropped.

#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"
#include "Providers/core/state_container.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <optional>

namespace kl {

class UdpCommandTransport {
public:
    virtual ~UdpCommandTransport() = default;
    virtual bool running() const = 0;
    virtual void sendRawPacket(const QByteArray& bytes, const std::optional<QHostAddress>& ip) = 0;
    virtual void sendBurst(int count, const QByteArray& bytes,
                           const std::optional<QHostAddress>& ip) = 0;
};

class BleCommandTransport {
public:
    virtual ~BleCommandTransport() = default;
    virtual bool isConnected(const Mac& mac) const = 0;
    // One whole Art-Net packet per write; the write's failures are the link's to report.
    virtual void writeArtnetRequest(const Mac& mac, const QByteArray& bytes) = 0;
};

struct NodeCommandOptions {
    QString description = QStringLiteral("N/A");
    std::optional<QHostAddress> ip;
    std::optional<NodeId> targetNode;
};

class NodeCommandNotifier : public QObject {
    Q_OBJECT
public:
    void setUdpTransport(UdpCommandTransport* t) { _udp = t; }
    void setBleTransport(BleCommandTransport* t) { _ble = t; }
    UdpCommandTransport* udpTransport() const { return _udp; }

    void sendPacket(const QByteArray& bytes, const NodeCommandOptions& options = {});
    void sendBurst(int count, const QByteArray& bytes, const NodeCommandOptions& options = {});

private:
    void sendViaBle(const QByteArray& bytes, const Mac& mac, const QString& description, int count);

    UdpCommandTransport* _udp = nullptr;
    BleCommandTransport* _ble = nullptr;
};

using NodeCommand = NodeCommandNotifier;

extern Provider<NodeCommandNotifier> nodeCommandProvider;

} // namespace kl
