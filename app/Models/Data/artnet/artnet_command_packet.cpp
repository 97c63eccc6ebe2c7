#include "Models/Data/artnet/artnet_command_packet.h"

#include "Models/Data/artnet/artnet_identity.h"

#include <algorithm>
#include <cmath>

namespace kl {

ArtnetCommandPacket::ArtnetCommandPacket(int length)
    : ArtnetProtocolVersion(kArtCommandHeaderSize + std::clamp(length, 0, kArtCommandMaxData)) {
    writeHeader(ArtnetOpCode::command);
    writeProtocolVersion();
    setDataLength(std::clamp(length, 0, kArtCommandMaxData));
}

ArtnetCommandPacket ArtnetCommandPacket::fromRaw(QByteArrayView raw) {
    ArtnetCommandPacket p(RawTag{}, int(raw.size()));
    p.copyFromRaw(raw, int(raw.size()));
    return p;
}

ArtnetCommandPacket ArtnetCommandPacket::withCommand(const QString& text) {
    const QString t = text.left(kArtCommandMaxData - 1);
    const int n = int(t.size());
    ArtnetCommandPacket p(RawTag{}, n + 17);
    p.writeHeader(ArtnetOpCode::command);
    p.writeProtocolVersion();
    p.setDataLength(n + 1);
    p.setEstaMan(artnetIdentity().makerEstaCode);
    p.setData(t);
    p.setU8(16 + n, 0);
    return p;
}

void ArtnetCommandPacket::setDataLength(int length) {
    if (length < 0 || length > kArtCommandMaxData) return;
    setU16be(14, length);
}

QString ArtnetCommandPacket::dataText() const {
    QString out;
    for (quint8 b : data()) {
        if (b == 0) break;
        out.append(QChar(char16_t(b)));
    }
    return out;
}

void ArtnetCommandPacket::setData(const QString& text) {
    auto d = mutableData();
    const size_t n = std::min(d.size(), size_t(text.size()));
    for (size_t i = 0; i < n; ++i)
        d[i] = quint8(text.at(qsizetype(i)).unicode() & 0xFF);
}

void ArtnetCommandPacket::setData(QByteArrayView bytes) {
    auto d = mutableData();
    const size_t n = std::min(d.size(), size_t(bytes.size()));
    for (size_t i = 0; i < n; ++i)
        d[i] = quint8(bytes[qsizetype(i)]);
}

QString ArtnetCommandPacket::toString() const {
    auto nl = QLatin1Char('\n');
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet Command Packet***"));
    s += QStringLiteral("ESTA Manufacturer Code: 0x") + QString::number(estaMan(), 16) + nl;
    s += QStringLiteral("Data Length: ") + QString::number(dataLength()) + nl;
    s += QStringLiteral("Data:");
    auto d = data();
    for (size_t i = 0; i < d.size(); ++i) {
        if (i % 16 == 0) s += nl;
        s += QStringLiteral("%1 ").arg(d[i], 2, 16, QLatin1Char('0'));
    }
    s += nl + QString(47, QLatin1Char('*')) + nl;
    return s;
}

ArtTimeCodePacket::ArtTimeCodePacket(QByteArrayView raw)
    : ArtnetProtocolVersion(std::max<int>(kArtTimeCodeMinSize, int(raw.size()))) {
    copyFromRaw(raw, int(raw.size()));
}

bool ArtTimeCodePacket::validate(QByteArrayView raw) {
    return raw.size() >= kArtTimeCodeMinSize && artnetCheckPacket(raw) &&
           artnetGetOpCode(raw) == toInt(ArtnetOpCode::timeCode);
}

double ArtTimeCodePacket::fps() const {
    switch (type()) {
    case 0:
        return 24.0;
    case 1:
        return 25.0;
    case 2:
        return 30000.0 / 1001.0;
    default:
        return 30.0;
    }
}

int ArtTimeCodePacket::positionMs() const {
    const qint64 whole = (qint64(hours()) * 3600 + minutes() * 60 + seconds()) * 1000;
    return int(whole + std::llround(frames() * 1000.0 / fps()));
}

QString ArtTimeCodePacket::toString() const {
    auto nl = QLatin1Char('\n');
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet TimeCode Packet***"));
    s += QStringLiteral("Stream Id: ") + QString::number(streamId()) + nl;
    s += QStringLiteral("Time: %1:%2:%3:%4")
             .arg(hours())
             .arg(minutes())
             .arg(seconds())
             .arg(frames()) +
         nl;
    s += QStringLiteral("Type: ") + QString::number(type()) + nl;
    return s;
}

} // namespace kl
