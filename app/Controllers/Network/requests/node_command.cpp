/*
 * Chooses between Bluetooth and UDP for packets that expect no answer. Both public methods test
 * the target's transport first, and a Bluetooth target never falls back to UDP. UDP bursts go to
 * the transport as one call, while Bluetooth bursts are repeated here. Nothing is reported to the
 * caller when a packet is dropped.
 */
#include "Controllers/Network/requests/node_command.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

namespace {
// Without a target node this is false, so a packet that gives just an address, or nothing at all,
// takes the UDP path.
bool overBle(const NodeCommandOptions& o) {
    return o.targetNode && o.targetNode->transport == TransportType::zazezevuBle;
}
QString destination(const std::optional<QHostAddress>& ip) {
    return ip ? ip->toString() : QStringLiteral("broadcast");
}
} // namespace

void NodeCommandNotifier::sendPacket(const QByteArray& bytes, const NodeCommandOptions& o) {
    // On this path the MAC alone selects the receiver; o.ip is ignored.
    if (overBle(o)) {
        sendViaBle(bytes, o.targetNode->mac, o.description, 1);
        return;
    }
    // UDP packets are dropped without a log line while the transport is unset or stopped, unlike
    // the Bluetooth path, which warns.
    if (!_udp || !_udp->running()) return;
    if (Logs::verbose.enabled())
        Logs::verbose.print(QStringLiteral("Packet Sent: (") + o.description +
                                QStringLiteral(") > ") + destination(o.ip) + QStringLiteral(" $") +
                                QString::number(bytes.size()),
                            {.name = QStringLiteral("NodeCommand")});
    _udp->sendRawPacket(bytes, o.ip);
}

void NodeCommandNotifier::sendBurst(int count, const QByteArray& bytes,
                                    const NodeCommandOptions& o) {
    if (overBle(o)) {
        sendViaBle(bytes, o.targetNode->mac, o.description, count);
        return;
    }
    if (!_udp || !_udp->running()) return;
    if (Logs::verbose.enabled())
        Logs::verbose.print(QStringLiteral("Burst Sent: (") + o.description +
                                QStringLiteral(") x") + QString::number(count) +
                                QStringLiteral(" > ") + destination(o.ip) + QStringLiteral(" $") +
                                QString::number(bytes.size()),
                            {.name = QStringLiteral("NodeCommand")});
    _udp->sendBurst(count, bytes, o.ip);
}

void NodeCommandNotifier::sendViaBle(const QByteArray& bytes, const Mac& mac,
                                     const QString& description, int count) {
    // Checked once for the whole burst, not again between its writes.
    if (!_ble || !_ble->isConnected(mac)) {
        Logs::warn.print(QStringLiteral("Cannot send \"") + description + QStringLiteral("\" to ") +
                             mac.toString() + QStringLiteral(" via BLE — not connected"),
                         {.name = QStringLiteral("NodeCommand")});
        return;
    }
    Logs::debug.print(QStringLiteral("BLE send: (") + description + QStringLiteral(") ") +
                          (count >= 2
                               ? QStringLiteral("x") + QString::number(count) + QLatin1Char(' ')
                               : QString()) +
                          QStringLiteral("> ") + mac.toString() + QStringLiteral(" $") +
                          QString::number(bytes.size()),
                      {.name = QStringLiteral("NodeCommand")});
    // Each pass writes the complete packet again: a count of 3 gives three identical writes, and 0
    // gives none.
    for (int i = 0; i < count; ++i)
        _ble->writeArtnetRequest(mac, bytes);
}

Provider<NodeCommandNotifier> nodeCommandProvider{
    "nodeCommandProvider", [](Ref&) { return std::make_shared<NodeCommandNotifier>(); }};

} // namespace kl
