#include "Controllers/Network/artnet_server.h"

#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Data/artnet/artnet_constants.h"

namespace kl {

namespace {
const QString kLogger = QStringLiteral("ArtnetServer");

bool unusable(const std::optional<QString>& ip) {
    return !ip || ip->startsWith(QStringLiteral("169.254.")) || *ip == QStringLiteral("0.0.0.0");
}

QString shown(const QHostAddress& a) {
    return a.toString();
}
} // namespace

ArtnetServer::ArtnetServer(std::shared_ptr<NetworkInfo> info) : _info(std::move(info)) {
    if (!_info) _info = std::make_shared<SystemNetworkInfo>();
}

bool ArtnetServer::isPrivate172(const QString& ip) {
    if (!ip.startsWith(QStringLiteral("172."))) return false;
    const auto parts = ip.split(QLatin1Char('.'));
    if (parts.size() < 2) return false;
    bool ok = false;
    const int second = parts[1].toInt(&ok);
    return ok && second >= 16 && second <= 31;
}

std::optional<QString> ArtnetServer::findRoutableIp() {
    try {
        std::optional<QString> fallback;
        for (const auto& iface : _info->interfaces()) {
            for (const auto& a : iface.addresses) {
                const QString& ip = a.ip;
                if (ip.startsWith(QStringLiteral("169.254.")) ||
                    ip.startsWith(QStringLiteral("127.")) || ip == QStringLiteral("0.0.0.0"))
                    continue;
                if (ip.startsWith(QStringLiteral("192.168.")) ||
                    ip.startsWith(QStringLiteral("10.")) || isPrivate172(ip)) {
                    Logs::debug.print(
                        QStringLiteral("Found routable LAN IP %1 on %2").arg(ip, iface.name),
                        {.name = kLogger});
                    return ip;
                }
                if (!fallback) fallback = ip;
            }
        }
        if (fallback)
            Logs::debug.print(QStringLiteral("No private-LAN IP; using ") + *fallback,
                              {.name = kLogger});
        return fallback;
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("Interface scan failed"),
                          {.error = QString::fromUtf8(e.what()), .name = kLogger});
        return std::nullopt;
    }
}

bool ArtnetServer::ipIsOnLiveInterface(const QString& ip) {
    try {
        for (const auto& iface : _info->interfaces())
            for (const auto& a : iface.addresses)
                if (a.ip == ip) return true;
        return false;
    } catch (...) {
        Logs::warn.print(
            QStringLiteral("Interface listing failed; trusting the platform's address"),
            {.error = QString::fromStdString(errorText(std::current_exception())),
             .name = QStringLiteral("ArtnetServer")});
        return true;
    }
}

QString ArtnetServer::deriveBroadcast(const QString& ip) {
    // The broadcast of the interface that carries the address, from its real netmask.
    try {
        for (const auto& iface : _info->interfaces())
            for (const auto& a : iface.addresses) {
                if (a.ip != ip || a.netmask.isEmpty()) continue;
                QHostAddress addr(ip), mask(a.netmask);
                bool ok1 = false, ok2 = false;
                const quint32 v = addr.toIPv4Address(&ok1);
                const quint32 m = mask.toIPv4Address(&ok2);
                if (!ok1 || !ok2 || m == 0) break;
                const quint32 host = ~m;
                if (host <= 1) break; // /31 and /32 have no broadcast of their own
                return QHostAddress((v & m) | host).toString();
            }
    } catch (...) {
        Logs::warn.print(
            QStringLiteral("Interface listing failed; broadcast derived from the address"),
            {.error = QString::fromStdString(errorText(std::current_exception())),
             .name = QStringLiteral("ArtnetServer")});
    }
    // No mask known: the address with its last number set to 255.
    const int dot = ip.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) throw std::runtime_error("no broadcast address for " + ip.toStdString());
    return ip.left(dot + 1) + QStringLiteral("255");
}

int ArtnetServer::updateAddress() {
    std::optional<QString> ip;
    try {
        ip = _info->wifiIp();
    } catch (const PlatformNetworkError& e) {
        Logs::error.print(QStringLiteral("Failed to get own IP"),
                          {.error = QString::fromUtf8(e.what()), .name = kLogger});
        _own = QHostAddress(QStringLiteral("0.0.0.0"));
        return 1;
    }
    if (unusable(ip) || !ipIsOnLiveInterface(*ip)) {
        Logs::debug.print(QStringLiteral("Plugin returned %1 (missing/stale), scanning interfaces "
                                         "for routable IP")
                              .arg(ip ? *ip : QStringLiteral("null")),
                          {.name = kLogger});
        if (auto found = findRoutableIp()) ip = found;
    }
    if (!ip && !_loopbackFallback.isEmpty()) {
        Logs::info.print(QStringLiteral("No routable IP; using the loopback address ") +
                             _loopbackFallback,
                         {.name = kLogger});
        ip = _loopbackFallback;
    }
    if (!ip) throw std::runtime_error("no IPv4 address on any interface");
    QHostAddress own;
    if (!own.setAddress(*ip) || own.protocol() != QAbstractSocket::IPv4Protocol)
        throw std::runtime_error("not an IPv4 address: " + ip->toStdString());
    const QString broadcast =
        _broadcastOverride.isEmpty() ? deriveBroadcast(*ip) : _broadcastOverride;
    _own = own;
    _broadcast = QHostAddress(broadcast);
    Logs::info.print(QStringLiteral("Own IP updated to ") + _own.toString(), {.name = kLogger});
    return 0;
}

int ArtnetServer::startServer() {
    int result;
    try {
        result = updateAddress();
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("Failed to get IP"),
                          {.error = QString::fromUtf8(e.what()), .name = kLogger});
        result = 1;
    }
    if (result == 0) {
        _bound = true;
        Logs::info.print(QStringLiteral("Server Started (delegating mode)"), {.name = kLogger});
    }
    return result;
}

void ArtnetServer::stopServer() {
    Logs::info.print(QStringLiteral("Server Stopped"), {.name = kLogger});
    _bound = false;
}

std::optional<QHostAddress> ArtnetServer::destinationFor(const QByteArray& bytes,
                                                         const std::optional<QHostAddress>& a,
                                                         const QString& description) {
    if (a) return a;
    if (artnetGetOpCode(bytes) == toInt(ArtnetOpCode::poll)) return _broadcast;
    Logs::warn.print(QStringLiteral("No destination for (%1) — not broadcast").arg(description),
                     {.name = kLogger});
    return std::nullopt;
}

void ArtnetServer::sendPacket(const QByteArray& bytes, const QString& description,
                              const std::optional<QHostAddress>& address) {
    if (!_bound || !_controller) return;
    if (Logs::verbose.enabled())
        Logs::verbose.print(QStringLiteral("Packet Sent: (%1) > %2 $%3")
                                .arg(description, shown(address.value_or(_broadcast)))
                                .arg(bytes.size()),
                            {.name = kLogger});
    _controller->sendRawPacket(bytes, destinationFor(bytes, address, description));
}

void ArtnetServer::sendBurst(int count, const QByteArray& bytes, const QString& description,
                             const std::optional<QHostAddress>& ip) {
    if (!_bound || !_controller) return;
    if (Logs::verbose.enabled())
        Logs::verbose.print(QStringLiteral("Burst Sent: (%1) x%2 > %3 $%4")
                                .arg(description)
                                .arg(count)
                                .arg(shown(ip.value_or(_broadcast)))
                                .arg(bytes.size()),
                            {.name = kLogger});
    _controller->sendBurst(count, bytes, destinationFor(bytes, ip, description));
}

std::optional<QString> ArtnetServer::currentAddress() {
    try {
        auto ip = _info->wifiIp();
        if (unusable(ip)) return std::nullopt;
        return ip;
    } catch (...) {
        Logs::warn.print(QStringLiteral("Own address unreadable; treated as no address"),
                         {.error = QString::fromStdString(errorText(std::current_exception())),
                          .name = QStringLiteral("ArtnetServer")});
        return std::nullopt;
    }
}

QString ArtnetServer::networkLabel(const QString& address) {
    try {
        auto name = _info->wifiName();
        if (!name) return address;
        QString label = name->remove(QLatin1Char('"')).trimmed();
        if (label.isEmpty() || label == QStringLiteral("<unknown ssid>")) return address;
        return label;
    } catch (...) {
        // The network's name is only a label; the address stands in for it.
        return address;
    }
}

} // namespace kl
