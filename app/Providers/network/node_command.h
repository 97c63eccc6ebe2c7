#pragma once
// Packets to a node that expect no answer: one packet, or a burst of the same packet, over
// UDP (through the network worker) or over the node's Bluetooth link.
//
// The transports are installed by their owners: nodeCommandProvider gives the UDP side the
// Art-Net engine's worker (node_command_provider.h), the Bluetooth discovery the link side.
// Every send answers what became of the packet; a packet that cannot go out is never a
// silent success: it answers an error result and logs one line (a warning, or a debug line
// while the worker is merely down between restarts).
// UI thread only.

#include "Models/Data/mac.h"
#include "Models/Data/node_id.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <optional>

namespace kl {

class UdpCommandTransport {
public:
    virtual ~UdpCommandTransport() = default;
    virtual bool running() const = 0;
    virtual void sendRawPacket(const QByteArray& bytes, const std::optional<QHostAddress>& ip) = 0;
    virtual void sendBurst(int count, const QByteArray& bytes,
                           const std::optional<QHostAddress>& ip) = 0;
    // The last address a node answered from, for commands addressed by node identity only.
    virtual std::optional<QHostAddress> nodeAddress(const NodeId&) const { return std::nullopt; }
    // A sender of whole ArtDmx packets holds the universe at the address while it drives it
    // (see UniverseHold); a transport without an output of its own has nothing to hold back.
    virtual void holdUniverse(int /*universe*/, const QHostAddress& /*ip*/, bool /*hold*/) {}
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

// What became of a command.
enum class NodeCommandResult {
    sent,          // handed to the worker or written to the link
    noTransport,   // nothing installed for the node's transport
    notRunning,    // the network worker is not running (between restarts, or never started)
    noDestination, // no address given and none known for the node
    notConnected,  // the node's Bluetooth link is down
};

class NodeCommandNotifier : public QObject {
    Q_OBJECT
public:
    void setUdpTransport(std::shared_ptr<UdpCommandTransport> t) { _udp = std::move(t); }
    void setBleTransport(std::shared_ptr<BleCommandTransport> t) { _ble = std::move(t); }
    UdpCommandTransport* udpTransport() const { return _udp.get(); }

    NodeCommandResult sendPacket(const QByteArray& bytes, const NodeCommandOptions& options = {});
    NodeCommandResult sendBurst(int count, const QByteArray& bytes,
                                const NodeCommandOptions& options = {});
    // Holds (or releases) the universe at the address on the UDP side: see UniverseHold.
    void holdUniverse(int universe, const QHostAddress& ip, bool hold) {
        if (_udp) _udp->holdUniverse(universe, ip, hold);
    }

private:
    NodeCommandResult send(bool burst, int count, const QByteArray& bytes,
                           const NodeCommandOptions& options);
    NodeCommandResult sendViaBle(const QByteArray& bytes, const Mac& mac,
                                 const QString& description, int count);

    std::shared_ptr<UdpCommandTransport> _udp;
    std::shared_ptr<BleCommandTransport> _ble;
};

using NodeCommand = NodeCommandNotifier;

} // namespace kl
