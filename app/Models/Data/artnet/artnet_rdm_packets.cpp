#include "Models/Data/artnet/artnet_rdm_packets.h"

#include <QStringList>
#include <algorithm>

namespace kl {

ArtnetRDMPacket::ArtnetRDMPacket(std::optional<QByteArrayView> raw)
    : ArtnetProtocolVersion(kArtRdmSize) {
    if (!copyFromRaw(raw, kArtRdmSize)) {
        writeHeader(ArtnetOpCode::rdm);
        writeProtocolVersion();
    }
}

void ArtnetRDMPacket::setPortAddress(int portAddress) {
    setNet((portAddress >> 8) & 0x7F);
    setAddress(portAddress & 0xFF);
}

QByteArray ArtnetRDMPacket::rdm() const {
    auto tail = view(24, kRdmFrameSize);
    QByteArray frame;
    frame.reserve(kRdmFrameSize + 1);
    if (!tail.empty() && tail[0] == kRdmSubStartCode) frame.append(char(kRdmStartCode));
    frame.append(reinterpret_cast<const char*>(tail.data()), qsizetype(tail.size()));
    frame = frame.left(kRdmFrameSize);
    if (frame.size() < kRdmFrameSize) frame.append(QByteArray(kRdmFrameSize - frame.size(), 0));
    return frame;
}

void ArtnetRDMPacket::setRdm(QByteArrayView frame) {
    if (frame.size() < 3) return;
    const qsizetype n =
        std::min<qsizetype>({qsizetype(quint8(frame[2])) + 2, frame.size(), kRdmFrameSize});
    for (qsizetype i = 0; i < n; ++i)
        setU8(int(24 + i), quint8(frame[i]));
}

int ArtnetRDMPacket::transactionNumberOf(QByteArrayView datagram) {
    if (datagram.size() <= 24) return -1;
    const qsizetype at = quint8(datagram[24]) == kRdmSubStartCode ? 38 : 39;
    return at < datagram.size() ? quint8(datagram[at]) : -1;
}

QString ArtnetRDMPacket::toHexString() const {
    auto v = view(24, kRdmFrameSize);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())).toHex().toUpper());
}

QString ArtnetRDMPacket::toString() const {
    auto nl = QLatin1Char('\n');
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet RDM Packet***"));
    s += QStringLiteral("Net: ") + QString::number(net()) + nl;
    s += QStringLiteral("Command: ") + QString::number(command()) + nl;
    s += QStringLiteral("Address: ") + QString::number(address()) + nl;
    s += QStringLiteral("RDM Payload ----") + nl;
    s += toHexString() + nl;
    return s;
}

ArtnetTodRequestPacket::ArtnetTodRequestPacket() : ArtnetProtocolVersion(kArtTodRequestSize) {
    writeHeader(ArtnetOpCode::todRequest);
    writeProtocolVersion();
}

std::vector<int> ArtnetTodRequestPacket::address() const {
    std::vector<int> out;
    for (quint8 b : view(24, 32))
        out.push_back(b);
    return out;
}

void ArtnetTodRequestPacket::setAddress(const std::vector<int>& lowBytes) {
    const size_t n = std::min<size_t>(lowBytes.size(), 32);
    for (size_t i = 0; i < n; ++i)
        setU8(int(24 + i), lowBytes[i] & 0xFF);
}

QString ArtnetTodRequestPacket::toString() const {
    auto nl = QLatin1Char('\n');
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet Table of Devices Packet***"));
    s += QStringLiteral("Net: ") + QString::number(net()) + nl;
    s += QStringLiteral("Command: ") + QString::number(command()) + nl;
    s += QStringLiteral("Add Count: ") + QString::number(addCount()) + nl;
    QStringList parts;
    for (int b : address())
        parts << QString::number(b);
    s += QStringLiteral("Address: [") + parts.join(QStringLiteral(", ")) + QLatin1Char(']') + nl;
    return s;
}

ArtnetTodDataPacket::ArtnetTodDataPacket(QByteArrayView raw)
    : ArtnetProtocolVersion(kArtTodDataSize) {
    copyFromRaw(raw, kArtTodDataSize);
}

std::vector<QByteArray> ArtnetTodDataPacket::todBytes() const {
    std::vector<QByteArray> out;
    const int n = std::min(uidCount(), 200);
    for (int i = 0; i < n; ++i) {
        QByteArray uid(6, 0);
        for (int k = 0; k < 6; ++k)
            uid[k] = char(u8(28 + 6 * i + k));
        out.push_back(uid);
    }
    return out;
}

std::vector<quint64> ArtnetTodDataPacket::tod() const {
    std::vector<quint64> out;
    for (const QByteArray& b : todBytes()) {
        quint64 v = 0;
        for (int k = 5; k >= 0; --k)
            v = (v << 8) | quint8(b[k]);
        out.push_back(v);
    }
    return out;
}

QString ArtnetTodDataPacket::uidText(quint64 uid) {
    QString s = QStringLiteral("0x");
    for (int k = 0; k < 6; ++k)
        s += QString::number((uid >> (8 * k)) & 0xFF, 16);
    return s;
}

QString ArtnetTodDataPacket::toString() const {
    auto nl = QLatin1Char('\n');
    QString s = dumpHeaderWithVersion(QStringLiteral("***Artnet Table of Devices Packet***"));
    s += QStringLiteral("Net: ") + QString::number(net()) + nl;
    s += QStringLiteral("Command Response: ") + QString::number(commandResponse()) + nl;
    s += QStringLiteral("Address: ") + QString::number(address()) + nl;
    s += QStringLiteral("UID Total: ") + QString::number(uidTotal()) + nl;
    s += QStringLiteral("Block Count: ") + QString::number(blockCount()) + nl;
    s += QStringLiteral("UID Count: ") + QString::number(uidCount()) + nl;
    s += QStringLiteral("UIDs ---") + nl;
    for (quint64 uid : tod())
        s += QStringLiteral("--- ") + uidText(uid) + nl;
    return s;
}

} // namespace kl
