#pragma once
// The RDM (E1.20) frame and device address. Every RDM message the application sends or
// receives is one RDMPacket: a zero-filled 257-byte buffer laid out exactly as an E1.20
// frame (24 header bytes, up to 231 bytes of parameter data, 2 checksum bytes), with an
// accessor per field. Device addresses are RDMUid values. Pure values, any thread.
//
//   kl::RDMPacket get(kl::RDMUid::fromBytes(wire), rdm::GET_COMMAND, rdm_pid::DEVICE_INFO);
//   auto reply = kl::RDMPacket::fromBytes(received);       // never fails on content
//   if (reply.isWellFormed(received.size()) && reply.checksumMatches()) ... reply.parameterData()
//
// Multi-byte fields are big-endian on the wire. An RDMUid holds its 48 bits with the first
// wire byte as the least significant byte, so a UID read from one frame and written to
// another keeps its wire bytes.

#include "Models/Data/rdm/rdm_constants.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace kl {

class RDMUid {
public:
    RDMUid() = default;
    explicit constexpr RDMUid(std::int64_t value) : _value(value & 0xFFFFFFFFFFFFLL) {}

    // Exactly six wire bytes (byte 0 first on the wire); any other length gives UID 0.
    static RDMUid fromBytes(QByteArrayView bytes);
    // The E1.20 all-devices address FFFF:FFFFFFFF.
    static RDMUid getBroadcastUid() { return RDMUid(0xFFFFFFFFFFFFLL); }
    // The all-devices address of one manufacturer (mmmm:FFFFFFFF).
    static RDMUid manufacturerBroadcast(int manufacturerId);
    // From the manufacturer id and device id as E1.20 writes them (mmmm:dddddddd).
    static RDMUid fromParts(int manufacturerId, std::uint32_t deviceId);

    std::int64_t value() const { return _value; }
    // The six wire bytes, byte 0 first.
    QByteArray toBytes() const;
    int manufacturerId() const { return int(((_value & 0xFF) << 8) | ((_value >> 8) & 0xFF)); }
    std::uint32_t deviceId() const;
    bool isBroadcast() const { return (_value >> 16) == 0xFFFFFFFF; }

    // "0A1B:00C0FFEE": the form shown to users.
    QString toFormattedString() const;
    // "0xa1b0c0ffee": the six wire bytes in lower-case hex without leading zeros (log lines).
    QString toString() const;

    bool operator==(const RDMUid& o) const { return _value == o._value; }
    auto operator<=>(const RDMUid& o) const { return _value <=> o._value; }

private:
    std::int64_t _value = 0;
};

inline size_t qHash(const RDMUid& u, size_t seed = 0) {
    return ::qHash(static_cast<qint64>(u.value()), seed);
}

class RDMPacket {
public:
    static constexpr int kSize = 257;
    static constexpr int kHeaderSize = 24;
    static constexpr int kMaxPdl = 231;
    // Room for parameter data behind the header (233 bytes, two beyond E1.20's maximum).
    static constexpr int kPdSpace = kSize - kHeaderSize;
    static constexpr std::uint8_t kStartCode = 0xCC;
    static constexpr std::uint8_t kSubStartCode = 0x01;

    // A zero-filled buffer.
    RDMPacket() = default;

    // Build form: a request. Writes start code, sub-start code, destination, transaction 0,
    // port 1, message count 0, sub-device, command class, PID, PDL, the parameter data and
    // last the message length (PDL + 24). Source UID and checksum stay zero until the sender
    // stamps them (stampSource, stampChecksum). Throws std::out_of_range when `pd` does not
    // fit behind the header; callers keep it within 231 bytes.
    RDMPacket(const RDMUid& dest, int commandClass, int pid, const QByteArray& pd = {},
              int subDevice = 0);
    // The same with a PDL of the caller's own (the message length follows `pdl`, not `pd`).
    RDMPacket(const RDMUid& dest, int commandClass, int pid, int pdl, const QByteArray& pd,
              int subDevice);

    // Copy form: the first min(length, 257) bytes, nothing validated or normalised.
    static RDMPacket fromBytes(QByteArrayView bytes);

    RDMUid sourceUid() const { return uidAt(9); }
    RDMUid destinationUid() const { return uidAt(3); }
    int pid() const { return u16(21); }
    int subDevice() const { return u16(18); }
    int portIdResponseType() const { return _packet[16]; }
    int commandClass() const { return _packet[20]; }
    int messageLength() const { return _packet[2]; }
    int transactionNumber() const { return _packet[15]; }
    int messageCount() const { return _packet[17]; }
    int pdl() const { return _packet[23]; }
    // The 16-bit value behind the parameter data (bytes 24+PDL, 25+PDL).
    int checksum() const;

    // The 233 buffer bytes from byte 24 on, not cut to PDL: index them with PDL in hand.
    QByteArray pd() const;
    // The parameter data proper: min(PDL, 231) bytes. Decoders read only these.
    QByteArray parameterData() const;
    // Parameter data byte i, or 0 at or beyond PDL: reads never leave the received data.
    int pdByte(int i) const;
    // Big-endian 16/32-bit values from parameter data byte i; 0 where any byte is beyond PDL.
    int pdU16(int i) const;
    std::uint32_t pdU32(int i) const;

    // Writes from byte 24 on; PDL and message length stay as they are. Throws
    // std::out_of_range when the bytes do not fit.
    void setPd(const QByteArray& pd);
    void setDestinationUid(const RDMUid& uid) { putUid(3, uid); }
    void setSourceUid(const RDMUid& uid) { putUid(9, uid); }
    void setTransactionNumber(int tn) { _packet[15] = std::uint8_t(tn); }
    void setPortId(int port) { _packet[16] = std::uint8_t(port); }

    // The E1.20 checksum of the frame as it is now: the sum of bytes 0 .. messageLength-1
    // (never beyond byte 256) modulo 65536.
    int calcChecksum() const;
    // Writes calcChecksum() into the checksum slot (after the transaction number is set).
    void stampChecksum();
    bool checksumMatches() const { return checksum() == calcChecksum(); }

    // A received frame of `receivedLength` bytes (start code included) is well formed when it
    // starts with CC 01, its PDL is at most 231, the message length is PDL + 24 and the
    // received bytes reach at least to the end of the checksum.
    bool isWellFormed(int receivedLength) const;
    bool isResponse() const {
        return commandClass() == rdm::GET_COMMAND_RESPONSE ||
               commandClass() == rdm::SET_COMMAND_RESPONSE ||
               commandClass() == rdm::DISCOVERY_COMMAND_RESPONSE;
    }

    // Text from the parameter data from `start`: printable ASCII kept, control bytes become
    // spaces, bytes of 127 and above are dropped; trimmed. "" when start >= PDL.
    QString getStringFromPD(int start = 0) const;

    // The frame: message length + 2 bytes (the checksum slot included), cut to the buffer.
    QByteArray frameBytes() const;
    // The whole 257-byte buffer.
    QByteArray toByteArray() const;
    const std::array<std::uint8_t, kSize>& packet() const { return _packet; }

    bool operator==(const RDMPacket&) const = default;

private:
    int u16(int at) const { return (_packet[at] << 8) | _packet[at + 1]; }
    RDMUid uidAt(int at) const;
    void putUid(int at, const RDMUid& uid);
    void build(const RDMUid& dest, int commandClass, int pid, int pdl, const QByteArray& pd,
               int subDevice);

    std::array<std::uint8_t, kSize> _packet{};
};

} // namespace kl

template <> struct std::hash<kl::RDMUid> {
    std::size_t operator()(const kl::RDMUid& u) const noexcept {
        return std::hash<std::int64_t>()(u.value());
    }
};
