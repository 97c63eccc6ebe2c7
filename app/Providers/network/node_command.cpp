#include "Providers/network/node_command.h"

#include "Controllers/Helpers/logs.h"

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("NodeCommand")};

bool overBle(const NodeCommandOptions& o) {
    return o.targetNode && o.targetNode->transport == TransportType::zazezevuBle;
}
QString destination(const std::optional<QHostAddress>& ip) {
    return ip ? ip->toString() : QStringLiteral("broadcast");
}
QString quoted(const QString& description) {
    return QLatin1Char('"') + description + QLatin1Char('"');
}
} // namespace

NodeCommandResult NodeCommandNotifier::sendPacket(const QByteArray& bytes,
                                                  const NodeCommandOptions& o) {
    return send(false, 1, bytes, o);
}

NodeCommandResult NodeCommandNotifier::sendBurst(int count, const QByteArray& bytes,
                                                 const NodeCommandOptions& o) {
    return send(true, count, bytes, o);
}

NodeCommandResult NodeCommandNotifier::send(bool burst, int count, const QByteArray& bytes,
                                            const NodeCommandOptions& o) {
    if (overBle(o)) return sendViaBle(bytes, o.targetNode->mac, o.description, count);
    if (!_udp) {
        Logs::warn.print(QStringLiteral("No UDP transport — dropping ") + quoted(o.description) +
                             QStringLiteral(" to ") + destination(o.ip),
                         kLog);
        return NodeCommandResult::noTransport;
    }
    if (!_udp->running()) {
        // Common while the engine restarts; the caller gets the result, the log stays quiet.
        if (Logs::debug.enabled())
            Logs::debug.print(QStringLiteral("Network worker not running — dropping ") +
                                  quoted(o.description),
                              kLog);
        return NodeCommandResult::notRunning;
    }
    std::optional<QHostAddress> ip = o.ip;
    if (!ip && o.targetNode) ip = _udp->nodeAddress(*o.targetNode);
    if (!ip) {
        // The worker never broadcasts a command: it would reach every node on the network.
        Logs::warn.print(QStringLiteral("No address for ") + quoted(o.description) +
                             QStringLiteral(" — not sent"),
                         kLog);
        return NodeCommandResult::noDestination;
    }
    if (Logs::verbose.enabled())
        Logs::verbose.print(
            (burst ? QStringLiteral("Burst Sent: (") + o.description + QStringLiteral(") x") +
                         QString::number(count)
                   : QStringLiteral("Packet Sent: (") + o.description + QLatin1Char(')')) +
                QStringLiteral(" > ") + destination(ip) + QStringLiteral(" $") +
                QString::number(bytes.size()),
            kLog);
    if (burst)
        _udp->sendBurst(count, bytes, ip);
    else
        _udp->sendRawPacket(bytes, ip);
    return NodeCommandResult::sent;
}

NodeCommandResult NodeCommandNotifier::sendViaBle(const QByteArray& bytes, const Mac& mac,
                                                  const QString& description, int count) {
    if (!_ble || !_ble->isConnected(mac)) {
        Logs::warn.print(QStringLiteral("Cannot send ") + quoted(description) +
                             QStringLiteral(" to ") + mac.toString() +
                             QStringLiteral(" via BLE — not connected"),
                         kLog);
        return _ble ? NodeCommandResult::notConnected : NodeCommandResult::noTransport;
    }
    Logs::debug.print(QStringLiteral("BLE send: (") + description + QStringLiteral(") ") +
                          (count >= 2
                               ? QStringLiteral("x") + QString::number(count) + QLatin1Char(' ')
                               : QString()) +
                          QStringLiteral("> ") + mac.toString() + QStringLiteral(" $") +
                          QString::number(bytes.size()),
                      kLog);
    for (int i = 0; i < count; ++i)
        _ble->writeArtnetRequest(mac, bytes);
    return NodeCommandResult::sent;
}

} // namespace kl
