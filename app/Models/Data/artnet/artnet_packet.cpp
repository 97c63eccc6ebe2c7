#include "Models/Data/artnet/artnet_packet.h"

#include <algorithm>

namespace kl {

ArtnetPacket::ArtnetPacket(int size) : _packet(size_t(std::max(0, size)), 0) {}

std::span<const quint8> ArtnetPacket::udpView() const {
    const int n = std::clamp(packetSize(), 0, bufferSize());
    return std::span<const quint8>(_packet.data(), size_t(n));
}

QByteArray ArtnetPacket::udpPacket() const {
    auto v = udpView();
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

void ArtnetPacket::writeHeader(quint16 opcode) {
    for (int i = 0; i < kArtnetIdLength; ++i)
        setU8(i, kArtnetId[i]);
    setU8(8, opcode & 0xFF);
    setU8(9, (opcode >> 8) & 0xFF);
}

bool ArtnetPacket::copyFromRaw(std::optional<QByteArrayView> raw, int count) {
    if (!raw) return false;
    const qsizetype n =
        std::min<qsizetype>({qsizetype(std::max(0, count)), raw->size(), qsizetype(bufferSize())});
    for (qsizetype i = 0; i < n; ++i)
        _packet[size_t(i)] = quint8((*raw)[i]);
    return true;
}

QString ArtnetPacket::toHexString() const {
    auto v = udpView();
    const size_t n = std::min<size_t>(32, v.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(n)).toHex().toUpper());
}

std::span<const quint8> ArtnetPacket::view(int offset, int length) const {
    if (offset < 0 || offset >= bufferSize() || length <= 0) return {};
    return std::span<const quint8>(_packet.data() + offset,
                                   size_t(std::min(length, bufferSize() - offset)));
}

std::span<quint8> ArtnetPacket::mutableView(int offset, int length) {
    if (offset < 0 || offset >= bufferSize() || length <= 0) return {};
    return std::span<quint8>(_packet.data() + offset,
                             size_t(std::min(length, bufferSize() - offset)));
}

QString ArtnetPacket::fixedText(int offset, int width) const {
    auto v = view(offset, width);
    QString out;
    out.reserve(qsizetype(v.size()));
    for (quint8 b : v) {
        if (b == 0) break;
        out.append(QChar(char16_t(b)));
    }
    return out;
}

void ArtnetPacket::writeFixedText(int offset, int width, const QString& text) {
    for (int i = 0; i < width; ++i) {
        setU8(offset + i, i < text.size() ? (text.at(i).unicode() & 0xFF) : 0);
    }
}

QString ArtnetPacket::dumpHeader(const QString& title) const {
    QString s = title + QLatin1Char('\n');
    s += QStringLiteral("Id: ") + fixedText(0, 7) + QLatin1Char('\n');
    s += QStringLiteral("Opcode: 0x") + QString::number(opCode(), 16) + QLatin1Char('\n');
    return s;
}

void ArtnetProtocolVersion::writeProtocolVersion() {
    setU8(10, 0x00);
    setU8(11, kArtnetProtocolVersion);
}

QString ArtnetProtocolVersion::dumpHeaderWithVersion(const QString& title) const {
    return dumpHeader(title) + QStringLiteral("Protocol Version: ") +
           QString::number(artnetProtVersion()) + QLatin1Char('\n');
}

} // namespace kl
