#pragma once
// ArtIpProg (request, 34 bytes) and ArtIpProgReply (parsed, 34 bytes): a node's IP settings.

#include "Models/Data/artnet/artnet_packet.h"

#include <QHostAddress>

namespace kl {

class ArtnetIpProgPacket : public ArtnetProtocolVersion {
public:
    ArtnetIpProgPacket(); // header, opcode 0xF800, version; all else 0

    int packetSize() const override { return kArtIpProgSize; }

    int command() const { return u8(14); }
    bool commandProgrammingEnable() const { return u8(14) & 0x80; }
    void setCommandProgrammingEnable(bool on) { setBit(0x80, on); }
    bool commandDHCPEnable() const { return u8(14) & 0x40; }
    void setCommandDHCPEnable(bool on) { setBit(0x40, on); }
    bool commandProgramGateway() const { return u8(14) & 0x10; }
    void setCommandProgramGateway(bool on) { setBit(0x10, on); }
    bool commandResetIpSubnetPortToDefault() const { return u8(14) & 0x08; }
    void setCommandResetIpSubnetPortToDefault(bool on) { setBit(0x08, on); }
    bool commandProgramIp() const { return u8(14) & 0x04; }
    void setCommandProgramIp(bool on) { setBit(0x04, on); }
    bool commandProgramSubnet() const { return u8(14) & 0x02; }
    void setCommandProgramSubnet(bool on) { setBit(0x02, on); }
    bool commandProgramPort() const { return u8(14) & 0x01; }

    // First four bytes of the list (missing ones 0) at 16, 20 or 26.
    void setIp(QByteArrayView bytes) { writeFour(16, bytes); }
    void setIpAddress(const QHostAddress& address);
    void setProgSm(QByteArrayView bytes) { writeFour(20, bytes); }
    void setSmAddress(const QHostAddress& address);
    void setProgDg(QByteArrayView bytes) { writeFour(26, bytes); }
    void setGateway(const QHostAddress& address);

    std::span<const quint8> progIp() const { return view(16, 4); }
    std::span<const quint8> progSm() const { return view(20, 4); }
    std::span<const quint8> progDg() const { return view(26, 4); }
    int progPort() const { return u16be(24); }

    // The legacy node's auxiliary command: guard marker, value big-endian at 29, guard marker.
    void setAuxCommand(int value);

    QString toString() const override;

    // Raw bytes of an IPv4 address (an IPv6 address gives its first four bytes).
    static QByteArray addressBytes(const QHostAddress& address);

private:
    void setBit(int bit, bool on) { setU8(14, on ? (u8(14) | bit) : (u8(14) & ~bit)); }
    void writeFour(int offset, QByteArrayView bytes);
};

class ArtnetIpProgReplyPacket : public ArtnetProtocolVersion {
public:
    explicit ArtnetIpProgReplyPacket(QByteArrayView raw);

    QHostAddress ipAddress() const;
    QHostAddress subnetAddress() const;
    QHostAddress gateway() const;
    bool dhcpEnabled() const { return (u8(26) >> 6) & 1; }
    int status() const { return u8(26); }
    std::span<const quint8> progIp() const { return view(16, 4); }
    std::span<const quint8> progSm() const { return view(20, 4); }
    std::span<const quint8> progDg() const { return view(28, 4); }
    int progPort() const { return u16be(24); }
    int progIp1() const { return u8(18); }
    int progIpLo() const { return u8(19); }
    int progDgHi() const { return u8(28); }
    int progDg2() const { return u8(29); }
    int progDg1() const { return u8(30); }
    int progDgLo() const { return u8(31); }

    QString toString() const override;
};

} // namespace kl
