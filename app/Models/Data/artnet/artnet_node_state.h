#pragma once
// One node of the registry: identity, device family, what its latest replies said and how
// long it has been silent. A plain value: a change makes a changed copy.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/profiles/device_profile.h"
#include "Models/Data/artnet/show_player_status.h"
#include "Models/Data/node_id.h"

#include <QHostAddress>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

using PollReplyPtr = std::shared_ptr<const ArtnetPollReplyPacket>;

struct ArtnetNodeState {
    static constexpr int kFullSignal = 6;

    NodeId nodeId;
    const DeviceProfile* profile = nullptr; // never null in the registry
    std::optional<ProprietaryNodeInfo> proprietaryInfo;
    std::optional<QHostAddress> ipAddress;
    std::optional<QString> bleDeviceId;
    std::optional<QString> bleAdvertisedName;
    std::optional<int> rssi;
    int signalStrength = kFullSignal;
    // Latest reply per bind index (a BindIndex byte of 0 is filed under 1), ordered by key.
    std::map<int, PollReplyPtr> portReplies;
    std::optional<ArtnetIpProgReplyPacket> netConfig;
    std::optional<ShowPlayerStatus> showPlayerInfo;
    WallTime lastSeen{};

    // Sum over the stored replies of NumPorts clamped to 0..4.
    int portCount() const;
    // The reply with the lowest bind index, or null.
    PollReplyPtr primaryReply() const;
    // The 15-bit port-address of a node-wide port index, or -1 when no reply covers it.
    int universeForPort(int port) const;
    // Which reply and which local port a node-wide port index falls in.
    struct PortLocation {
        int bindIndex = 0;
        int localIndex = 0;
        PollReplyPtr reply;
    };
    std::optional<PortLocation> locatePort(int port) const;

    // Every port of every stored reply, in bind-index order: (node-wide port index,
    // universe). Routes built from this keep the ports of all bind indices.
    std::vector<std::pair<int, int>> portUniverses() const;

    // The profile's display name of the primary reply, empty without one.
    QString displayName() const;

    // "ArtnetNodeState(NodeId(..), ports: 4, strength: 6)"
    QString toString() const;
};

// The key a reply is filed under.
inline int bindIndexKey(const ArtnetPollReplyPacket& reply) {
    return reply.bindIndex() == 0 ? 1 : reply.bindIndex();
}

// The MAC a node is known by. A reply that leaves its MAC zero (or ends before it) names no
// node: it is known by a stand-in made of its sender's IPv4 address and bind index (marked as
// locally administered, 02:a:b:c:d:bind), or every such node would share one entry, each reply
// taking the other's address and routes.
Mac registryMacOf(const ArtnetPollReplyPacket& reply, quint32 senderIpv4);

} // namespace kl
