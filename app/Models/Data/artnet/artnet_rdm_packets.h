#pragma once
// ArtRdm (281 bytes, sent and parsed), ArtTodRequest (56 bytes, sent) and ArtTodData
// (parsed into 1228 bytes, room for 200 UIDs). The RDM frame itself is handed over as its
// bytes; the RDM layer builds its frame and UID types from them.

#include "Models/Data/artnet/artnet_packet.h"

#include <vector>

namespace kl {

inline constexpr int kRdmFrameSize = 257;
inline constexpr quint8 kRdmStartCode = 0xCC;
inline constexpr quint8 kRdmSubStartCode = 0x01;

class ArtnetRDMPacket : public ArtnetProtocolVersion {
public:
    explicit ArtnetRDMPacket(std::optional<QByteArrayView> raw = std::nullopt);

    int packetSize() const override { return kArtRdmSize; }

    int rdmVer() const { return u8(12); }
    int net() const { return u8(21); }
    void setNet(int value) { setU8(21, value); }
    int command() const { return u8(22); }
    int address() const { return u8(23); }
    void setAddress(int value) { setU8(23, value); }
    // Net and Address from a 15-bit port-address.
    void setPortAddress(int portAddress);

    // The E1.20 frame, 257 bytes, always starting with the start code: a frame that arrived
    // without it (first byte 0x01) gets 0xCC put in front.
    QByteArray rdm() const;
    // Copies the frame's message length + 2 bytes (byte 2 + checksum) from offset 24; the
    // copy is cut to the frame given and to the 257 bytes of the buffer.
    void setRdm(QByteArrayView frame);

    // The transaction number of the frame: byte 38 when byte 24 is 0x01, else byte 39.
    static int transactionNumberOf(QByteArrayView datagram);

    QString toHexString() const override; // bytes 24..280
    QString toString() const override;
};

class ArtnetTodRequestPacket : public ArtnetProtocolVersion {
public:
    ArtnetTodRequestPacket();

    int packetSize() const override { return kArtTodRequestSize; }

    int net() const { return u8(21); }
    void setNet(int value) { setU8(21, value); }
    int command() const { return u8(22); }
    void setCommand(int value) { setU8(22, value); }
    int addCount() const { return u8(23); }
    void setAddCount(int value) { setU8(23, value); }
    std::vector<int> address() const;
    void setAddress(const std::vector<int>& lowBytes); // first 32 entries

    QString toString() const override;
};

class ArtnetTodDataPacket : public ArtnetProtocolVersion {
public:
    explicit ArtnetTodDataPacket(QByteArrayView raw);

    int net() const { return u8(21); }
    int commandResponse() const { return u8(22); }
    int address() const { return u8(23); }
    int uidTotal() const { return u16be(24); }
    int blockCount() const { return u8(26); }
    int uidCount() const { return u8(27); }
    int portAddress() const { return ((u8(21) & 0x7F) << 8) | u8(23); }

    // min(UidCount, 200) UIDs of six bytes each, from offset 28, as their raw bytes.
    std::vector<QByteArray> todBytes() const;
    // The same as 48-bit values, byte 0 the least significant.
    std::vector<quint64> tod() const;

    // "0x" and the six bytes least significant first, lower-case hex without leading zeros.
    static QString uidText(quint64 uid);

    QString toString() const override;
};

} // namespace kl
