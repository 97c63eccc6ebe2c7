#pragma once
// The maker's firmware packets: ArtFirmwareMaster (0xF200, 1064 bytes, one block of at most
// 512 image words) and ArtFirmwareReply (0xF300, read from the first 36 bytes). Multi-byte
// fields are little-endian.
//
//   14      block type (0 first, 1 continued, 2 last, 48 first show, 49 last show, ...)
//   15      block id (controller transfer: block index modulo 256)
//   16..19  firmware length in 16-bit words
//   20..35  controller transfer: the image's MD5 in the first block; legacy: 20..23 the block
//           number
//   40..    up to 512 words of the image
// The reply: 14 type (0 block received, 1 all received, 255 failure), 15 the block id echo
// (controller) or 15..18 the requested block number (legacy).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace kl {

using FirmwareWords = std::vector<quint16>;

class ArtnetFirmwareMasterPacket {
public:
    static constexpr int packetSize = 1064;
    static constexpr int kMaxWords = 512;

    ArtnetFirmwareMasterPacket(); // header, opcode 0xF200, protocol version 14
    explicit ArtnetFirmwareMasterPacket(const QByteArray& raw);

    int blockType() const { return quint8(_b[14]); }
    void setBlockType(int t) { _b[14] = char(t); }
    int blockId() const { return quint8(_b[15]); }
    void setBlockId(int id) { _b[15] = char(id & 0xFF); }
    quint32 firmwareLength() const { return u32(16); }
    void setFirmwareLength(quint32 words) { setU32(16, words); }
    quint32 blockNumber() const { return u32(20); }
    void setBlockNumber(quint32 n) { setU32(20, n); }
    void setDigest(const QByteArray& md5); // 16 bytes at 20
    QByteArray digest() const { return _b.mid(20, 16); }
    // Writes words [from, from + count) of the image from byte 40 (at most 512).
    void setData(const FirmwareWords& image, std::size_t from, std::size_t count);
    quint16 word(int i) const {
        return quint16(quint8(_b[40 + 2 * i]) | (quint8(_b[41 + 2 * i]) << 8));
    }
    const QByteArray& bytes() const { return _b; }
    QString toString() const;
    static QString blockTypeName(int type, int blockId);

private:
    quint32 u32(int o) const;
    void setU32(int o, quint32 v);
    QByteArray _b;
};

class ArtnetFirmwareReplyPacket {
public:
    static constexpr int packetSize = 36;
    explicit ArtnetFirmwareReplyPacket(const QByteArray& raw);
    int type() const { return quint8(_b[14]); }
    int blockId() const { return quint8(_b[15]); }
    quint32 requestedBlock() const;
    QString toString() const;

private:
    QByteArray _b;
};

} // namespace kl
