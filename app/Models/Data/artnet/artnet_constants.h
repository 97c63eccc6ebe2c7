#pragma once
// What every Art-Net datagram shares: the 8-byte ID, the opcodes this system knows, the
// protocol version and the UDP port, plus the three checks made on a received datagram
// before any parser sees it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <span>

namespace kl {

// "Art-Net" followed by one NUL byte.
inline constexpr quint8 kArtnetId[8] = {0x41, 0x72, 0x74, 0x2D, 0x4E, 0x65, 0x74, 0x00};
inline constexpr int kArtnetIdLength = 8;
inline constexpr int kArtnetHeaderLength = 12; // ID, opcode, protocol version
inline constexpr int kArtnetProtocolVersion = 14;
inline constexpr quint16 kArtnetPort = 6454;

// Opcodes, as the 16-bit value (sent little-endian at bytes 8 and 9).
enum class ArtnetOpCode : quint16 {
    poll = 0x2000,
    pollReply = 0x2100,
    command = 0x2400,
    dmx = 0x5000,
    address = 0x6000,
    todRequest = 0x8000,
    todData = 0x8100,
    rdm = 0x8300,
    timeCode = 0x9700,
    firmwareMaster = 0xF200,
    firmwareReply = 0xF300,
    ipProg = 0xF800,
    ipProgReply = 0xF900,
    orvanLog = 0xFB00,    // the maker's node log line
    orvanLogCmd = 0xFB01, // the maker's node log command
};

constexpr int toInt(ArtnetOpCode op) {
    return static_cast<int>(op);
}

// Byte counts of the fixed-size packets.
inline constexpr int kArtPollSize = 22;
inline constexpr int kArtPollReplySize = 239;
inline constexpr int kArtDmxSize = 530;
inline constexpr int kArtAddressSize = 107;
inline constexpr int kArtTodRequestSize = 56;
inline constexpr int kArtTodDataSize = 1228;
inline constexpr int kArtRdmSize = 281;
inline constexpr int kArtTimeCodeMinSize = 19;
inline constexpr int kArtIpProgSize = 34;
inline constexpr int kArtCommandHeaderSize = 16;
inline constexpr int kArtCommandMaxData = 512;
inline constexpr int kDmxSlots = 512;

// True when the first 8 bytes are the Art-Net ID; false for fewer than 8 bytes.
bool artnetCheckPacket(QByteArrayView bytes);

// -1 for fewer than 10 bytes, else byte 9 << 8 | byte 8. Does not look at the ID.
int artnetGetOpCode(QByteArrayView bytes);

// Bytes 10 to 13 as dotted decimal ("0.0.0.0" when the buffer is shorter: missing bytes are 0).
QString artnetReadIp(std::span<const quint8> buffer);
QString artnetReadIp(QByteArrayView buffer);

// Four raw bytes as dotted decimal, missing bytes read as 0.
QString artnetDottedIp(std::span<const quint8> four);

} // namespace kl
