#pragma once
// Builds ArtPollReply datagrams for tests.
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/mac.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace kltest {

struct ReplySpec {
    kl::Mac mac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    QByteArray ip = QByteArray::fromHex("0A000005");
    int bindIndex = 1;
    int numPorts = 4;
    int net = 0;
    int sub = 0;
    std::vector<int> swOut{0, 1, 2, 3};
    QByteArray shortName = "Node";
    QByteArray longName = "Node long";
    int oem = 0;
};

inline QByteArray pollReplyBytes(const ReplySpec& s) {
    QByteArray b(kl::kArtPollReplySize, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = 0x21;
    b.replace(10, 4, s.ip.left(4));
    b[14] = 0x36;
    b[15] = 0x19;
    b[18] = char(s.net);
    b[19] = char(s.sub);
    b[20] = char(s.oem >> 8);
    b[21] = char(s.oem & 0xFF);
    b.replace(26, s.shortName.size(), s.shortName);
    b.replace(44, s.longName.size(), s.longName);
    b[172] = char(s.numPorts >> 8);
    b[173] = char(s.numPorts & 0xFF);
    for (size_t i = 0; i < s.swOut.size() && i < 4; ++i)
        b[190 + int(i)] = char(s.swOut[i]);
    b.replace(201, 6, s.mac.toByteArray());
    b[211] = char(s.bindIndex);
    return b;
}

inline std::shared_ptr<const kl::ArtnetPollReplyPacket> pollReply(const ReplySpec& s) {
    return std::make_shared<const kl::ArtnetPollReplyPacket>(QByteArrayView(pollReplyBytes(s)));
}

} // namespace kltest
