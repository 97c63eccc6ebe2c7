#include "Models/Data/artnet/artnet_address_packet.h"

namespace kl {

ArtnetAddressPacket::ArtnetAddressPacket() : ArtnetProtocolVersion(kArtAddressSize) {
    writeHeader(ArtnetOpCode::address);
    writeProtocolVersion();
    // 0x7F is "no change" in NetSwitch, SubSwitch, SwIn and SwOut; 0x00 would tell the node
    // to go back to its physical switches and lose its programmed universe.
    setU8(12, kNoChange);
    setU8(104, kNoChange);
    for (int i = 0; i < 4; ++i) {
        setU8(96 + i, kNoChange);
        setU8(100 + i, kNoChange);
    }
    setU8(105, 255);
}

void ArtnetAddressPacket::setProgramNetSwitchEnable(bool on) {
    if (on) setU8(12, (u8(12) & 0x7F) | 0x80);
}

void ArtnetAddressPacket::setProgramSubSwitchEnable(bool on) {
    if (on) setU8(104, (u8(104) & 0x0F) | 0x80);
}

void ArtnetAddressPacket::setSwOut(int index, int value) {
    if (index < 0 || index > 3) return;
    setU8(100 + index, value & 0x0F);
}

void ArtnetAddressPacket::setProgramSwOutEnable(int index) {
    if (index < 0 || index > 3) return;
    setU8(100 + index, u8(100 + index) | 0x80);
}

bool ArtnetAddressPacket::getProgramSwOutEnable(int index) const {
    return index >= 0 && index < 4 && ((u8(100 + index) >> 7) & 1);
}

bool ArtnetAddressPacket::getProgramSwInEnable(int index) const {
    return index >= 0 && index < 4 && ((u8(96 + index) >> 7) & 1);
}

bool ArtnetAddressPacket::programUniverseEnable() const {
    return ((u8(12) | u8(104) | u8(100)) & 0x80) != 0;
}

void ArtnetAddressPacket::setShortName(const QString& name) {
    writeFixedText(14, 18, name);
    setU8(31, 0);
}

void ArtnetAddressPacket::setLongName(const QString& name) {
    writeFixedText(32, 64, name);
    setU8(95, 0);
}

QString ArtnetAddressPacket::addressCommandToString(int command) {
    switch (command) {
    case 0x00:
        return QStringLiteral("No Command");
    case 0x01:
        return QStringLiteral("Cancel Merge");
    case 0x02:
        return QStringLiteral("Set Indicator Mode to Normal");
    case 0x03:
        return QStringLiteral("Set Indicator Mode to Mute");
    case 0x04:
        return QStringLiteral("Set Indicator Mode to Locate");
    case 0x05:
        return QStringLiteral("Reset Rx Flags");
    default:
        break;
    }
    const int port = command & 0x0F;
    if (port > 3) return QStringLiteral("Invalid Command");
    switch (command & 0xF0) {
    case 0x10:
        return QStringLiteral("Set Port %1 to Merge LTP Mode").arg(port);
    case 0x50:
        return QStringLiteral("Set Port %1 to Merge HTP Mode").arg(port);
    case 0x60:
        return QStringLiteral("Set Port %1 to Output DMX and RDM from Art-Net").arg(port);
    case 0x70:
        return QStringLiteral("Set Port %1 to Output DMX from sACN and RDM from Art-Net").arg(port);
    case 0x90:
        return QStringLiteral("Blackout Port %1 DMX Buffer").arg(port);
    default:
        return QStringLiteral("Invalid Command");
    }
}

QString ArtnetAddressPacket::toString() const {
    auto nl = QLatin1Char('\n');
    auto prog = [](bool on) { return on ? QStringLiteral("Set to Program") : QString(); };
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet Address Packet***"));
    const int pa = ((u8(12) & 0x7F) << 8) | ((u8(104) & 0x0F) << 4) | (u8(100) & 0x0F);
    s += QStringLiteral("Port-Address (Universe): ") + QString::number(pa) + QLatin1Char(' ') +
         prog(programUniverseEnable()) + nl;
    s += QStringLiteral("*** Net Switch: ") + QString::number(netSwitch()) + QLatin1Char(' ') +
         prog(programNetSwitchEnable()) + nl;
    s += QStringLiteral("*** Sub Switch: ") + QString::number(subSwitch()) + QLatin1Char(' ') +
         prog(programSubSwitchEnable()) + nl;
    s += QStringLiteral("*** Input Switch:") + nl;
    for (int k = 0; k < 4; ++k)
        s += QStringLiteral("*** *** %1: ").arg(k) + QString::number(u8(96 + k) & 0x0F) +
             QLatin1Char(' ') + prog(getProgramSwInEnable(k)) + nl;
    s += QStringLiteral("*** Output Switch:") + nl;
    for (int k = 0; k < 4; ++k)
        s += QStringLiteral("*** *** %1: ").arg(k) + QString::number(u8(100 + k) & 0x0F) +
             QLatin1Char(' ') + prog(getProgramSwOutEnable(k)) + nl;
    s += QStringLiteral("Short Name: ") + shortName() + nl;
    s += QStringLiteral("Long Name: ") + longName() + nl;
    s += QStringLiteral("ACN Priority: ") + QString::number(acnPriority()) + nl;
    s += QStringLiteral("Command: ") + addressCommandToString(command()) + nl;
    return s;
}

} // namespace kl
