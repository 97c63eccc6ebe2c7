/*
 * Answers address queries by walking Qt's interface list afresh, with nothing kept between calls,
 * so a changed address shows at the next call.
 */
#include "Controllers/Network/network_info.h"

#include <QNetworkInterface>

namespace kl {

namespace {
bool isLive(const QNetworkInterface& i) {
    const auto f = i.flags();
    return f.testFlag(QNetworkInterface::IsUp) && f.testFlag(QNetworkInterface::IsRunning) &&
           !f.testFlag(QNetworkInterface::IsLoopBack);
}
} // namespace

std::optional<QString> SystemNetworkInfo::wifiIp() {
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        // A Wi-Fi interface without an IPv4 address does not end the search; the next one is
        // tried.
        if (!isLive(i) || i.type() != QNetworkInterface::Wifi) continue;
        for (const auto& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return e.ip().toString();
    }
    return std::nullopt;
}

std::optional<QString> SystemNetworkInfo::wifiName() {
    return std::nullopt;
}

std::vector<NetworkInterfaceInfo> SystemNetworkInfo::interfaces() {
    std::vector<NetworkInterfaceInfo> out;
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        if (!isLive(i)) continue;
        NetworkInterfaceInfo info{i.humanReadableName(), {}};
        for (const auto& e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            // Leaves out 169.254.x.x, which a machine gives itself when it gets no address from
            // the network.
            if (e.ip().isLinkLocal()) continue;
            info.addresses.push_back({e.ip().toString(), e.netmask().toString()});
        }
        // An interface with only IPv6 or link-local addresses is dropped, so an entry returned has
        // at least one address.
        if (!info.addresses.empty()) out.push_back(std::move(info));
    }
    return out;
}

} // namespace kl
