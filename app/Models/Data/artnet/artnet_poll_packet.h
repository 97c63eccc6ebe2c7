#pragma once
// ArtPoll: finds the nodes. The system always sends it with every flag 0 and no target range.

#include "Models/Data/artnet/artnet_packet.h"

namespace kl {

class ArtnetPollPacket : public ArtnetProtocolVersion {
public:
    ArtnetPollPacket(); // 22 bytes: header, opcode 0x2000, version 14, all else 0

    int packetSize() const override { return kArtPollSize; }

    int flags() const { return u8(12); }
    int diagPriority() const { return u8(13); }
    int flagsPollReplyOption() const { return (u8(12) >> 1) & 1; }
    bool flagsDiagnosticsEnable() const { return (u8(12) >> 2) & 1; }
    int flagsDiagnosticsTransmission() const { return (u8(12) >> 3) & 1; }
    bool flagsVlcTransmissionEnable() const { return ((u8(12) >> 4) & 1) == 0; }

    QString toString() const override;
};

} // namespace kl
