#include "Models/Data/artnet/artnet_ip_prog_packet.h"

#include "Models/Data/artnet/artnet_identity.h"

namespace kl {

ArtnetIpProgPacket::ArtnetIpProgPacket() : ArtnetProtocolVersion(kArtIpProgSize) {
    writeHeader(ArtnetOpCode::ipProg);
    writeProtocolVersion();
}

QByteArray ArtnetIpProgPacket::addressBytes(const QHostAddress& address) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = address.toIPv4Address();
        QByteArray out(4, 0);
        out[0] = char((v >> 24) & 0xFF);
        out[1] = char((v >> 16) & 0xFF);
        out[2] = char((v >> 8) & 0xFF);
        out[3] = char(v & 0xFF);
        return out;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        return QByteArray(reinterpret_cast<const char*>(v6.c), 4);
    }
    return {};
}

void ArtnetIpProgPacket::writeFour(int offset, QByteArrayView bytes) {
    for (int i = 0; i < 4; ++i)
        setU8(offset + i, i < bytes.size() ? quint8(bytes[i]) : 0);
}

void ArtnetIpProgPacket::setIpAddress(const QHostAddress& address) {
    setIp(addressBytes(address));
}
void ArtnetIpProgPacket::setSmAddress(const QHostAddress& address) {
    setProgSm(addressBytes(address));
}
void ArtnetIpProgPacket::setGateway(const QHostAddress& address) {
    setProgDg(addressBytes(address));
}

void ArtnetIpProgPacket::setAuxCommand(int value) {
    const ArtnetIdentity& id = artnetIdentity();
    for (int i = 0; i < 3; ++i)
        setU8(26 + i, i < id.auxGuardFirst.size() ? id.auxGuardFirst[i] : 0);
    setU16be(29, value & 0xFFFF);
    for (int i = 0; i < 3; ++i)
        setU8(31 + i, i < id.auxGuardSecond.size() ? id.auxGuardSecond[i] : 0);
}

QString ArtnetIpProgPacket::toString() const {
    auto nl = QLatin1Char('\n');
    auto en = [](bool b) { return b ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); };
    auto prog = [](bool b) {
        return b ? QStringLiteral("program ") : QStringLiteral("NOT program ");
    };
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet Ip Prog Packet***"));
    s += QStringLiteral("Command: ") + nl;
    s += QStringLiteral("*** Programming: ") + en(commandProgrammingEnable()) + nl;
    s += QStringLiteral("*** DHCP: ") + en(commandDHCPEnable()) + nl;
    s += QStringLiteral("*** Node is set to ") +
         (commandResetIpSubnetPortToDefault() ? QStringLiteral("reset ")
                                              : QStringLiteral("NOT reset ")) +
         QStringLiteral("ip, netmask and port back to default") + nl;
    s += QStringLiteral("*** Node is set to ") + prog(commandProgramIp()) +
         QStringLiteral(" the ip") + nl;
    s += QStringLiteral("*** Node is set to ") + prog(commandProgramSubnet()) +
         QStringLiteral(" the subnet") + nl;
    s += QStringLiteral("*** Node is set to ") + prog(commandProgramPort()) +
         QStringLiteral(" the port") + nl;
    s += QStringLiteral("Ip to be Programmed: ") + artnetDottedIp(progIp()) + nl;
    s += QStringLiteral("Subnet to be Programmed: ") + artnetDottedIp(progSm()) + nl;
    s += QStringLiteral("Port to be Programmed: ") + QString::number(progPort()) + nl;
    return s;
}

ArtnetIpProgReplyPacket::ArtnetIpProgReplyPacket(QByteArrayView raw)
    : ArtnetProtocolVersion(kArtIpProgSize) {
    copyFromRaw(raw, kArtIpProgSize);
}

QHostAddress ArtnetIpProgReplyPacket::ipAddress() const {
    return QHostAddress(artnetDottedIp(progIp()));
}
QHostAddress ArtnetIpProgReplyPacket::subnetAddress() const {
    return QHostAddress(artnetDottedIp(progSm()));
}
QHostAddress ArtnetIpProgReplyPacket::gateway() const {
    return QHostAddress(artnetDottedIp(progDg()));
}

QString ArtnetIpProgReplyPacket::toString() const {
    auto nl = QLatin1Char('\n');
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet Ip Prog Reply Packet***"));
    s += QStringLiteral("Node Ip: ") + artnetDottedIp(progIp()) + nl;
    s += QStringLiteral("Node Subnet: ") + artnetDottedIp(progSm()) + nl;
    s += QStringLiteral("Node Port: ") + QString::number(progPort()) + nl;
    s += QStringLiteral("Node Status: 0x") + QString::number(status(), 16) + nl;
    s += QStringLiteral("*** DHCP Enable: ") +
         (dhcpEnabled() ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) + nl;
    return s;
}

} // namespace kl
