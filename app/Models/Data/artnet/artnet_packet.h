#pragma once
// Base of every Art-Net packet class: one fixed-size, zero-filled byte buffer allocated by
// the constructor and never resized, with accessors at fixed offsets. Readers never go past
// the buffer: an offset outside it reads 0 and a write outside it is ignored, so a packet
// parsed from a short or hostile datagram can be read safely.

#include "Models/Data/artnet/artnet_constants.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace kl {

class ArtnetPacket {
public:
    virtual ~ArtnetPacket() = default;
    ArtnetPacket(const ArtnetPacket&) = default;
    ArtnetPacket& operator=(const ArtnetPacket&) = default;

    // The whole buffer. The span shares the packet's memory: writes through it are writes to
    // the packet (callers set fields that have no setter this way).
    std::span<quint8> packet() { return _packet; }
    std::span<const quint8> packet() const { return _packet; }
    int bufferSize() const { return static_cast<int>(_packet.size()); }

    // Bytes that go on the wire. Parse-only classes give their whole buffer.
    virtual int packetSize() const { return bufferSize(); }

    // A copy of the first packetSize() bytes (never more than the buffer holds), ready for a
    // socket or another thread.
    virtual QByteArray udpPacket() const;
    // The same bytes as a view into the buffer.
    std::span<const quint8> udpView() const;

    // The ID at 0..7 and the opcode little-endian at 8 and 9.
    void writeHeader(quint16 opcode);
    void writeHeader(ArtnetOpCode opcode) { writeHeader(static_cast<quint16>(opcode)); }

    // No raw bytes: false, nothing changes. Otherwise copies byte i for every i below count,
    // the raw length and the buffer size, and returns true. Bytes not copied keep their value.
    bool copyFromRaw(std::optional<QByteArrayView> raw, int count);

    // Up to the first 32 bytes of udpPacket() as upper-case hexadecimal, no separators.
    virtual QString toHexString() const;

    // Multi-line text for logs.
    virtual QString toString() const = 0;

    int opCode() const { return u8(8) | (u8(9) << 8); }

    // Single bytes: 0 outside the buffer; writes outside it are ignored.
    quint8 byteAt(int offset) const { return u8(offset); }
    void setByteAt(int offset, int value) { setU8(offset, value); }

protected:
    explicit ArtnetPacket(int size);

    quint8 u8(int offset) const {
        return offset >= 0 && offset < bufferSize() ? _packet[size_t(offset)] : 0;
    }
    void setU8(int offset, int value) {
        if (offset >= 0 && offset < bufferSize()) _packet[size_t(offset)] = quint8(value & 0xFF);
    }
    int u16be(int offset) const { return (u8(offset) << 8) | u8(offset + 1); }
    int u16le(int offset) const { return u8(offset) | (u8(offset + 1) << 8); }
    void setU16be(int offset, int value) {
        setU8(offset, (value >> 8) & 0xFF);
        setU8(offset + 1, value & 0xFF);
    }
    // A view of [offset, offset + length) cut to the buffer.
    std::span<const quint8> view(int offset, int length) const;
    std::span<quint8> mutableView(int offset, int length);
    // A fixed-width text field: one character per byte, cut at the first NUL.
    QString fixedText(int offset, int width) const;
    // Writes at most width characters (code modulo 256) and zero-pads the field.
    void writeFixedText(int offset, int width, const QString& text);

    // Common first lines of every dump: title, Id, Opcode.
    QString dumpHeader(const QString& title) const;

    std::vector<quint8> _packet;
};

// Packets with the protocol version at bytes 10 and 11 (every class but ArtPollReply).
class ArtnetProtocolVersion : public ArtnetPacket {
public:
    void writeProtocolVersion(); // 0x00 at 10, 0x0E at 11
    int artnetProtVersion() const { return u16be(10); }

protected:
    explicit ArtnetProtocolVersion(int size) : ArtnetPacket(size) {}
    // Title, Id, Opcode and Protocol Version lines.
    QString dumpHeaderWithVersion(const QString& title) const;
};

} // namespace kl
