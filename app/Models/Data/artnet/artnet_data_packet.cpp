#include "Models/Data/artnet/artnet_data_packet.h"

#include <algorithm>

namespace kl {

ArtnetDataPacket::ArtnetDataPacket(std::optional<QByteArrayView> raw)
    : ArtnetProtocolVersion(kArtDmxSize) {
    if (!copyFromRaw(raw, kArtDmxSize)) {
        writeHeader(ArtnetOpCode::dmx);
        writeProtocolVersion();
        setU16be(16, kDmxSlots);
    }
}

void ArtnetDataPacket::setUniverse(int universe) {
    setU8(14, universe & 0xFF);
    setU8(15, (universe >> 8) & 0x7F);
}

std::span<const quint8> ArtnetDataPacket::dmx() const {
    return view(18, length());
}

void ArtnetDataPacket::setDmxValue(int channel, int value) {
    if (channel < 1 || channel > kDmxSlots) return;
    setU8(17 + channel, value);
}

void ArtnetDataPacket::blackout() {
    std::fill(_packet.begin() + 18, _packet.end(), quint8(0));
}

void ArtnetDataPacket::whiteout() {
    std::fill(_packet.begin() + 18, _packet.end(), quint8(255));
}

void ArtnetDataPacket::copyDmxToPacket(QByteArrayView data) {
    const qsizetype n = std::min<qsizetype>(kDmxSlots, data.size());
    for (qsizetype i = 0; i < n; ++i)
        _packet[size_t(18 + i)] = quint8(data[i]);
}

int ArtnetDataPacket::packetSize() const {
    return std::min(length() + 18, bufferSize());
}

QString ArtnetDataPacket::toString() const {
    QString s = dumpHeaderWithVersion(QStringLiteral("*** Artnet Data Packet ***"));
    s += QStringLiteral("Sequence: ") + QString::number(sequence()) + QLatin1Char('\n');
    s += QStringLiteral("Physical: ") + QString::number(physical()) + QLatin1Char('\n');
    s += QStringLiteral("Universe: ") + QString::number(universe()) + QLatin1Char('\n');
    s += QStringLiteral("*** Net: ") + QString::number(net()) + QLatin1Char('\n');
    s += QStringLiteral("*** Sub Universe: ") + QString::number(subUni()) + QLatin1Char('\n');
    s += QStringLiteral("Data Length: ") + QString::number(length()) + QLatin1Char('\n');
    s += QStringLiteral("Data:");
    auto data = dmx();
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0) s += QStringLiteral("\n*** ");
        QString item = QLatin1Char(' ') + QString::number(i + 1) + QLatin1Char(':') +
                       QString::number(data[i]) + QLatin1Char(' ');
        s += item.leftJustified(18, QLatin1Char(' '));
    }
    s += QLatin1Char('\n') + QString(22, QLatin1Char('*')) + QLatin1Char('\n');
    return s;
}

} // namespace kl
