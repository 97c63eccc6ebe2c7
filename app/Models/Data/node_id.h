#pragma once
// How a node is reached, and a node's identity (MAC plus transport). One physical node seen
// over UDP and over Bluetooth has two NodeIds.

#include "Models/Data/mac.h"

#include <QString>

namespace kl {

enum class TransportType { udp, zazezevuBle };

// "udp", "zazezevuBle".
inline QString transportTypeName(TransportType t) {
    return t == TransportType::udp ? QStringLiteral("udp") : QStringLiteral("zazezevuBle");
}
// "TransportType.udp".
inline QString toString(TransportType t) {
    return QStringLiteral("TransportType.") + transportTypeName(t);
}

struct NodeId {
    Mac mac;
    TransportType transport = TransportType::udp;

    bool operator==(const NodeId&) const = default;
    auto operator<=>(const NodeId&) const = default;
    std::size_t hashCode() const {
        return mac.hashCode() * 31u + static_cast<std::size_t>(transport);
    }
    // "NodeId(00:1A:2B:3C:4D:5E, udp)".
    QString toString() const {
        return QStringLiteral("NodeId(") + mac.toString() + QStringLiteral(", ") +
               transportTypeName(transport) + QStringLiteral(")");
    }
};

inline size_t qHash(const NodeId& n, size_t seed = 0) {
    return static_cast<size_t>(n.hashCode()) ^ seed;
}

} // namespace kl

template <> struct std::hash<kl::NodeId> {
    std::size_t operator()(const kl::NodeId& n) const noexcept { return n.hashCode(); }
};
