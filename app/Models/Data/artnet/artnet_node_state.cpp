#include "Models/Data/artnet/artnet_node_state.h"

#include <algorithm>

namespace kl {

int ArtnetNodeState::portCount() const {
    int n = 0;
    for (const auto& [key, reply] : portReplies)
        n += std::clamp(reply->numPorts(), 0, 4);
    return n;
}

PollReplyPtr ArtnetNodeState::primaryReply() const {
    return portReplies.empty() ? nullptr : portReplies.begin()->second;
}

std::optional<ArtnetNodeState::PortLocation> ArtnetNodeState::locatePort(int port) const {
    for (const auto& [b, reply] : portReplies) {
        const int n = std::min(reply->numPorts(), 4);
        const int local = port - n * (b - 1);
        if (local >= 0 && local < n) return PortLocation{b, local, reply};
    }
    return std::nullopt;
}

int ArtnetNodeState::universeForPort(int port) const {
    const auto at = locatePort(port);
    return at ? at->reply->universeForPort(at->localIndex) : -1;
}

std::vector<std::pair<int, int>> ArtnetNodeState::portUniverses() const {
    std::vector<std::pair<int, int>> out;
    const int count = portCount();
    for (int i = 0; i < count; ++i) {
        const int u = universeForPort(i);
        if (u >= 0) out.emplace_back(i, u);
    }
    return out;
}

QString ArtnetNodeState::displayName() const {
    const PollReplyPtr primary = primaryReply();
    if (!primary || !profile) return {};
    return profile->displayName(*primary);
}

QString ArtnetNodeState::toString() const {
    return QStringLiteral("ArtnetNodeState(") + nodeId.toString() + QStringLiteral(", ports: ") +
           QString::number(portCount()) + QStringLiteral(", strength: ") +
           QString::number(signalStrength) + QLatin1Char(')');
}

} // namespace kl

namespace kl {

Mac registryMacOf(const ArtnetPollReplyPacket& reply, quint32 senderIpv4) {
    const Mac own = Mac::fromBytes(reply.mac());
    if (own != Mac()) return own;
    return Mac{0x02,
               int((senderIpv4 >> 24) & 0xFF),
               int((senderIpv4 >> 16) & 0xFF),
               int((senderIpv4 >> 8) & 0xFF),
               int(senderIpv4 & 0xFF),
               bindIndexKey(reply) & 0xFF};
}

} // namespace kl
