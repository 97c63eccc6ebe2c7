#pragma once
// What the Art-Net layer asks of the platform about the machine's networks: the Wi-Fi IPv4
// address and network name, and the live interfaces with their IPv4 addresses and netmasks.
// Replaceable so tests can describe any network without touching a real interface.

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kl {

// A platform query that failed (not: answered "nothing").
struct PlatformNetworkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct InterfaceAddress {
    QString ip;      // dotted IPv4
    QString netmask; // dotted IPv4, empty when unknown
};

struct NetworkInterfaceInfo {
    QString name;
    std::vector<InterfaceAddress> addresses;
};

class NetworkInfo {
public:
    virtual ~NetworkInfo() = default;
    // The Wi-Fi IPv4 address, or none. Throws PlatformNetworkError when the query fails.
    virtual std::optional<QString> wifiIp() = 0;
    // The Wi-Fi network name, or none.
    virtual std::optional<QString> wifiName() = 0;
    // The live interfaces (up, not loopback) with their IPv4 addresses. Throws on failure.
    virtual std::vector<NetworkInterfaceInfo> interfaces() = 0;
};

// Over QNetworkInterface: the Wi-Fi address is the first IPv4 address of an interface of Wi-Fi
// type that is up and running; the network name is not available (none).
class SystemNetworkInfo final : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override;
    std::optional<QString> wifiName() override;
    std::vector<NetworkInterfaceInfo> interfaces() override;
};

} // namespace kl
