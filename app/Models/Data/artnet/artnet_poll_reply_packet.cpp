#include "Models/Data/artnet/artnet_poll_reply_packet.h"

#include "Models/Data/artnet/artnet_identity.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace kl {

ArtnetPollReplyPacket::ArtnetPollReplyPacket(QByteArrayView raw) : ArtnetPacket(kArtPollReplySize) {
    copyFromRaw(raw, kArtPollReplySize);
}

QByteArray ArtnetPollReplyPacket::udpPacket() const {
    return QByteArray(reinterpret_cast<const char*>(_packet.data()), qsizetype(_packet.size()));
}

int ArtnetPollReplyPacket::usablePorts() const {
    return std::min(numPorts(), 4);
}

bool ArtnetPollReplyPacket::getPortTypesOutputArtnetAble(int p) const {
    return p >= 0 && p < 4 && ((u8(174 + p) >> 7) & 1);
}
bool ArtnetPollReplyPacket::getPortTypesInputArtnetAble(int p) const {
    return p >= 0 && p < 4 && ((u8(174 + p) >> 6) & 1);
}
bool ArtnetPollReplyPacket::getGoodOutputIsMerging(int p) const {
    return p >= 0 && p < 4 && ((u8(182 + p) >> 3) & 1);
}
bool ArtnetPollReplyPacket::getGoodOutputMergeIsLTP(int p) const {
    return p >= 0 && p < 4 && ((u8(182 + p) >> 1) & 1);
}
bool ArtnetPollReplyPacket::getGoodOutputBOutputStyleContinuous(int p) const {
    return p >= 0 && p < 4 && ((u8(213 + p) >> 6) & 1);
}

int ArtnetPollReplyPacket::universeForPort(int i) const {
    if (i < 0 || i > 3) return -1;
    return ((u8(18) & 0x7F) << 8) | ((u8(19) & 0x0F) << 4) | (u8(190 + i) & 0x0F);
}

bool ArtnetPollReplyPacket::isLegacyDravo() const {
    const QByteArray& marker = artnetIdentity().legacyMarker;
    for (int i = 0; i < 3; ++i) {
        if (u8(168 + i) != quint8(i < marker.size() ? marker[i] : 0)) return false;
    }
    return u8(171) == 0;
}

bool ArtnetPollReplyPacket::isZazezevuDevice() const {
    if (isLegacyDravo()) return true;
    const ArtnetIdentity& id = artnetIdentity();
    if (estaMan() == id.fourthFamilyEstaCode) return true;
    if (id.makerName.size() < 8) return false;
    for (int i = 0; i < 8; ++i) {
        if (u8(108 + i) != quint8(id.makerName[i])) return false;
    }
    return true;
}

int ArtnetPollReplyPacket::zazezevuType() const {
    const ArtnetIdentity& id = artnetIdentity();
    if (estaMan() == id.fourthFamilyEstaCode) return id.fourthFamilyEstaCode;
    if (isLegacyDravo()) return 52;
    if (!isZazezevuDevice()) return 0;
    return u16le(116);
}

QString ArtnetPollReplyPacket::toString() const {
    auto nl = QLatin1Char('\n');
    auto hex = [](int v) { return QString::number(v, 16); };
    auto tf = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    auto en = [](bool b) { return b ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); };
    QString s = dumpHeader(QStringLiteral("***Artnet Poll Reply Packet***"));
    s += QStringLiteral("Ip Address: ") + ipAddress() + nl;
    s += QStringLiteral("Port: ") + QString::number(port()) + nl;
    s += QStringLiteral("Version: ") + QString::number(versionInfoH()) + QLatin1Char('.') +
         QString::number(versionInfoL()) + nl;
    s += QStringLiteral("Port-Address (Universe): ") + QString::number(universe()) + nl;
    s += QStringLiteral("*** Net Switch: ") + QString::number(netSwitch()) + nl;
    s += QStringLiteral("*** Sub Switch: ") + QString::number(subSwitch()) + nl;
    s += QStringLiteral("*** Input Switch:") + nl;
    for (int i = 0; i < 4; ++i)
        s += QStringLiteral("*** *** %1: ").arg(i) + QString::number(u8(186 + i)) + nl;
    s += QStringLiteral("*** Output Switch:") + nl;
    for (int i = 0; i < 4; ++i)
        s += QStringLiteral("*** *** %1: ").arg(i) + QString::number(u8(190 + i)) + nl;
    s += QStringLiteral("Oem: 0x") + hex(oem()) + nl;
    s += QStringLiteral("Ubea Version: ") + QString::number(ubeaVersion()) + nl;
    s += QStringLiteral("Status 1: 0x") + hex(status1()) + nl;
    static const char* indicator[] = {"Unkown Mode", "Locate Mode", "Mute Mode", "Normal Mode"};
    s += QStringLiteral("*** Indicator State: ") +
         QString::fromLatin1(indicator[status1IndicatorState()]) + nl;
    const int auth = status1ProgrammingAuthority();
    s += QStringLiteral("*** Programming Authority: ") +
         (auth == 1 ? QStringLiteral("All Port-Address set by front panel controls.")
          : auth == 2
              ? QStringLiteral("All or part of Port-Address programmed by network or web browser")
              : QStringLiteral("Port-Address programming authority unknown")) +
         nl;
    s += QStringLiteral("*** Firmware Boot: ") +
         (status1FirmwareBoot() == 1 ? QStringLiteral("ROM boot")
                                     : QStringLiteral("Normal boot (from flash)")) +
         nl;
    s += QStringLiteral("*** RDM Capable: ") +
         (status1RdmCapable() ? QStringLiteral("Capable") : QStringLiteral("Not Capable")) + nl;
    s += QStringLiteral("*** UBEA Present: ") +
         (status1UbeaPresent() ? QStringLiteral("Present")
                               : QStringLiteral("Not Present or Currupt")) +
         nl;
    s += QStringLiteral("ESTA Manufacturer Code: 0x") + hex(estaMan()) + nl;
    s += QStringLiteral("Short Name: ") + shortName() + nl;
    s += QStringLiteral("Long Name: ") + longName() + nl;
    s += QStringLiteral("Node Report: ") + nodeReport() + nl;
    s += QStringLiteral("Number of Ports: ") + QString::number(numPorts()) + nl;
    s += QStringLiteral("Port Types:") + nl;
    static const char* protocols[] = {"DMX 512",       "MIDI",     "Avab",
                                      "Colortran CMX", "ADB 62.5", "Art-Net"};
    for (int p = 0; p < 4; ++p) {
        const int t = u8(174 + p);
        s += QStringLiteral("*** %1:").arg(p) + nl;
        s += QStringLiteral("*** *** Artnet Output: ") + en((t >> 7) & 1) + nl;
        s += QStringLiteral("*** *** Artnet Input: ") + en((t >> 6) & 1) + nl;
        const int proto = t & 0x3F;
        s += QStringLiteral("*** *** Protocol: ") +
             (proto <= 5 ? QString::fromLatin1(protocols[proto])
                         : QStringLiteral("Unkown Protocol")) +
             nl;
    }
    s += QStringLiteral("Good Input:") + nl;
    for (int p = 0; p < 4; ++p) {
        const int g = u8(178 + p);
        s += QStringLiteral("*** %1:").arg(p) + nl;
        s += QStringLiteral("*** *** Data Received: ") + tf((g >> 7) & 1) + nl;
        s +=
            QStringLiteral("*** *** Channel Includes DMX Test Packets 1: ") + tf((g >> 6) & 1) + nl;
        s += QStringLiteral("*** *** Channel Includes DMX SIP's: ") + tf((g >> 5) & 1) + nl;
        s +=
            QStringLiteral("*** *** Channel Includes DMX Test Packets 2: ") + tf((g >> 4) & 1) + nl;
        s += QStringLiteral("*** *** Input: ") +
             (((g >> 3) & 1) ? QStringLiteral("Disabled") : QStringLiteral("Enabled")) + nl;
        s += QStringLiteral("*** *** Receive Errors: ") +
             (((g >> 2) & 1) ? QStringLiteral("Detected") : QStringLiteral("Not Detected")) + nl;
    }
    s += QStringLiteral("Good Ouput:") + nl;
    for (int p = 0; p < 4; ++p) {
        const int g = u8(182 + p);
        s += QStringLiteral("*** %1:").arg(p) + nl;
        s += QStringLiteral("*** *** Data Transmitting: ") + tf((g >> 7) & 1) + nl;
        s +=
            QStringLiteral("*** *** Channel Includes DMX Test Packets 1: ") + tf((g >> 6) & 1) + nl;
        s += QStringLiteral("*** *** Channel Includes DMX SIP's: ") + tf((g >> 5) & 1) + nl;
        s +=
            QStringLiteral("*** *** Channel Includes DMX Test Packets 2: ") + tf((g >> 4) & 1) + nl;
        s += QStringLiteral("*** *** Merge: ") + en((g >> 3) & 1) + nl;
        s += QStringLiteral("*** *** DMX Short: ") +
             (((g >> 2) & 1) ? QStringLiteral("Detected") : QStringLiteral("Not Detected")) + nl;
        s += QStringLiteral("*** *** Merge is LTP: ") + tf((g >> 1) & 1) + nl;
        s += QStringLiteral("*** *** Protocol: ") +
             (getGoodOutputProtocol() ? QStringLiteral("sACN") : QStringLiteral("Art-Net")) + nl;
    }
    s += QStringLiteral("ACN Priority: 0x") + hex(acnPriority()) + nl;
    s += QStringLiteral("Macro Switch: 0x") + hex(swMacro()) + nl;
    s += QStringLiteral("Remote Switch: 0x") + hex(swRemote()) + nl;
    QStringList macParts;
    for (quint8 b : mac())
        macParts << hex(b);
    s += QStringLiteral("Mac: ") + macParts.join(QLatin1Char('.')) + nl;
    s += QStringLiteral("Bind Ip: ") + artnetDottedIp(bindIp()) + nl;
    s += QStringLiteral("Bind Index: ") + QString::number(bindIndex()) + nl;
    s += QStringLiteral("Status 2: 0x") + hex(status2()) + nl;
    s += QStringLiteral("*** Node is Squawking: ") + tf(status2IsSquawking()) + nl;
    s += QStringLiteral("*** Node is Protocol Switchable (Art-Net - sACN): ") +
         tf(status2ProtocolSwitchable()) + nl;
    s += QStringLiteral("*** Node Supports 15 Bit Port-Address (Art-Net 3 or 4): ") +
         tf(status215BitSupport()) + nl;
    s += QStringLiteral("*** Node Supports DHCP: ") + tf(status2DHCPCapable()) + nl;
    s += QStringLiteral("*** Node's ip is set ") +
         (status2IpIsSetManually() ? QStringLiteral("manually") : QStringLiteral("by DHCP")) + nl;
    s += QStringLiteral("*** Node Supports Web Configurations: ") +
         tf(status2HasWebConfigurationSupport()) + nl;
    return s;
}

QString NodeReportData::statusName(int code) {
    static const char* names[] = {
        "Debug",       "Power OK",      "Power Fail",   "Socket Write Error", "Parse Fail",
        "UDP Fail",    "Short Name OK", "Long Name OK", "DMX Error",          "DMX UDP Full",
        "DMX RX Full", "Switch Error",  "Config Error", "DMX Short",          "Firmware Fail",
        "User Fail",   "Factory Reset"};
    if (code >= 0 && code <= 16) return QString::fromLatin1(names[code]);
    return QLatin1Char('#') + QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

NodeReportData NodeReportData::parse(const QString& text) {
    // "#xxxx [yyyy] text": a status code of four hexadecimal digits and a decimal count of the
    // replies sent, which a node that has sent more than 9999 writes with more digits (a count
    // past what 64 bits hold is shown as it came). One line: the rest may hold no line break,
    // and the match ends at the very end of the text (a plain "$" would also accept a trailing
    // line break).
    static const QRegularExpression pattern(QStringLiteral(
        "^#([0-9A-Fa-f]{4})\\s+\\[([0-9]+)\\]\\s*([^\\n\\r\\x{2028}\\x{2029}]*)\\z"));
    NodeReportData out;
    out.raw = text;
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return out;
    bool counted = false;
    const qint64 counter = m.captured(2).toLongLong(&counted);
    if (!counted) return out;
    const int code = m.captured(1).toInt(nullptr, 16);
    out.counter = counter;
    const QString message = m.captured(3).trimmed();
    if (!message.isEmpty()) out.message = message;
    out.status = statusName(code);
    out.parsed = true;
    return out;
}

} // namespace kl
