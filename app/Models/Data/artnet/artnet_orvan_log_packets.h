#pragma once
// The node log packets of the maker's wireless nodes, in the Art-Net frame.
//
// ArtnetOrvanLogPacket (0xFB00, at least 182 bytes): one log line or a state reply.
//   14 subtype (1 state reply, else a line)   15 level (1 error .. 5 verbose)
//   20..21 sequence (LE)   22..23 message length (LE, at most 150)   24..29 node MAC
//   30 flags (bit 0: cut short by the node)   32.. message, UTF-8
// ArtnetOrvanLogCmdPacket (0xFB01, 32 bytes): a log command to one node.
//   10..11 protocol version 14 (BE)   14..19 target MAC   20 command   24..27 parameter (LE)

#include "Models/Data/mac.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace kl {

struct TessikLogStateReply {
    QString raw; // the whole message text, shown unchanged
    bool operator==(const TessikLogStateReply&) const = default;
};

class ArtnetOrvanLogPacket {
public:
    static constexpr int kMinSize = 182;
    static constexpr int kMaxMessage = 150;

    explicit ArtnetOrvanLogPacket(const QByteArray& bytes);
    static bool validate(const QByteArray& bytes);

    Mac mac() const { return Mac::fromBytes(_b.mid(24, 6)); }
    int seq() const { return u16(20); }
    int msgLen() const { return std::min(u16(22), kMaxMessage); }
    int level() const { return quint8(_b[15]); }
    bool truncated() const { return (quint8(_b[30]) & 1) != 0; }
    bool isStateReply() const { return quint8(_b[14]) == 1; }
    QString message() const { return QString::fromUtf8(_b.mid(32, msgLen())); }
    std::optional<TessikLogStateReply> parseStateReply() const;

private:
    int u16(int o) const { return quint8(_b[o]) | (quint8(_b[o + 1]) << 8); }
    QByteArray _b;
};

class ArtnetOrvanLogCmdPacket {
public:
    static constexpr int packetSize = 32;
    ArtnetOrvanLogCmdPacket(int command, quint32 parameter, const Mac& target);
    const QByteArray& bytes() const { return _b; }

private:
    QByteArray _b;
};

} // namespace kl
