#pragma once
// The transport of UDP routes, with the address of each node heard over UDP.

#include "Models/Data/universe_route.h"

#include <QHostAddress>
#include <optional>
#include <unordered_map>

namespace kl {

class UdpArtnetTransport final : public DmxTransport {
public:
    TransportType transportType() const override { return TransportType::udp; }
    TransportType type() const { return TransportType::udp; }

    void updateNodeAddress(const NodeId& node, const QHostAddress& address) {
        _addresses[node] = address;
    }
    void clearNodeAddresses() { _addresses.clear(); }
    void forgetNodeAddress(const NodeId& node) { _addresses.erase(node); }
    std::optional<QHostAddress> address(const NodeId& node) const {
        auto it = _addresses.find(node);
        return it == _addresses.end() ? std::nullopt : std::optional(it->second);
    }
    std::size_t size() const { return _addresses.size(); }

private:
    std::unordered_map<NodeId, QHostAddress> _addresses;
};

enum class WifiPresence { present, absent, unknown };

// Whether the platform gates Art-Net on a Wi-Fi or Ethernet interface; on the desktop it does
// not, so the answer is always unknown and the engine never idles for it.
struct WifiPresenceCheck {
    static bool isGatedPlatform() { return false; }
    static WifiPresence check() { return WifiPresence::unknown; }
};

} // namespace kl
