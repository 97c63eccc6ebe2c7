#pragma once
// ArtCommand: text, JSON and byte commands to the maker's node families and their status
// texts back. A built packet is exactly 16 + Length bytes; a parsed one is as long as the
// datagram, and its data view never reaches past what arrived.

#include "Models/Data/artnet/artnet_packet.h"

namespace kl {

class ArtnetCommandPacket : public ArtnetProtocolVersion {
public:
    // Builds 16 + length bytes (length 0..512) with the header and Length; EstaMan 0.
    explicit ArtnetCommandPacket(int length = kArtCommandMaxData);
    // Parses a received datagram: a copy of all of it.
    static ArtnetCommandPacket fromRaw(QByteArrayView raw);
    // A text command: the maker's ESTA code, Length = n + 1, the text and one NUL. A text of
    // more than 511 characters is cut to 511.
    static ArtnetCommandPacket withCommand(const QString& text);

    int estaMan() const { return u16be(12); }
    void setEstaMan(int code) { setU16be(12, code & 0xFFFF); }
    int dataLength() const { return u16be(14); }
    void setDataLength(int length); // 0..512, anything else changes nothing

    // Length bytes from 16, cut to the buffer (a Length that claims more than arrived reads
    // only what arrived).
    std::span<const quint8> data() const { return view(16, dataLength()); }
    std::span<quint8> mutableData() { return mutableView(16, dataLength()); }
    // Data as text up to its first NUL (one character per byte).
    QString dataText() const;
    // Character codes modulo 256 into the data bytes, as many as Length and the text allow.
    void setData(const QString& text);
    void setData(QByteArrayView bytes);

    int packetSize() const override { return bufferSize(); }

    QString toString() const override;

private:
    struct RawTag {};
    ArtnetCommandPacket(RawTag, int size) : ArtnetProtocolVersion(size) {}
};

// ArtTimeCode: one timecode frame from a source on the network.
class ArtTimeCodePacket : public ArtnetProtocolVersion {
public:
    explicit ArtTimeCodePacket(QByteArrayView raw); // max(19, length) bytes

    // At least 19 bytes, the ID and opcode 0x9700.
    static bool validate(QByteArrayView raw);

    int streamId() const { return u8(13); }
    int frames() const { return u8(14); }
    int seconds() const { return u8(15); }
    int minutes() const { return u8(16); }
    int hours() const { return u8(17); }
    int type() const { return u8(18); }

    double fps() const;
    int positionMs() const;

    QString toString() const override;
};

} // namespace kl
