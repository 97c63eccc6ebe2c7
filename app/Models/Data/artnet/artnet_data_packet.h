#pragma once
// ArtDmx: one universe of DMX. Built packets carry Length 512 and sequence 0; the network
// worker builds its own sequenced datagrams in the same layout.

#include "Models/Data/artnet/artnet_packet.h"

namespace kl {

class ArtnetDataPacket : public ArtnetProtocolVersion {
public:
    // Without raw bytes: header, opcode 0x5000, version, Length 512, 512 zero slots.
    // With raw bytes: a copy of at most 530 of them and nothing else.
    explicit ArtnetDataPacket(std::optional<QByteArrayView> raw = std::nullopt);

    int sequence() const { return u8(12); }
    int physical() const { return u8(13); }
    int subUni() const { return u8(14); }
    int net() const { return u8(15); }

    // 15-bit port-address: (Net << 8) & 0x7F00 | SubUni. Setting drops bit 15.
    int universe() const { return ((u8(15) << 8) & 0x7F00) | u8(14); }
    void setUniverse(int universe);

    // Length field as received (big-endian at 16).
    int length() const { return u16be(16); }
    // The data slots: Length bytes from 18, never past the buffer (a parsed Length above 512
    // gives the 512 slots held).
    std::span<const quint8> dmx() const;

    // Channel 1..512 writes offset 17 + channel; any other channel changes nothing.
    void setDmxValue(int channel, int value);
    void blackout();
    void whiteout();
    // Copies at most 512 bytes of data to the slots.
    void copyDmxToPacket(QByteArrayView data);

    // Length + 18, cut to the 530-byte buffer.
    int packetSize() const override;

    QString toString() const override;
};

} // namespace kl
