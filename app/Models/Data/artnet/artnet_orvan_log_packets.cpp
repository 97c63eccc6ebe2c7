#include "Models/Data/artnet/artnet_orvan_log_packets.h"

#include <QRegularExpression>

namespace kl {

ArtnetOrvanLogPacket::ArtnetOrvanLogPacket(const QByteArray& bytes)
    : _b(bytes.leftJustified(std::max<qsizetype>(bytes.size(), kMinSize), '\0')) {}

bool ArtnetOrvanLogPacket::validate(const QByteArray& bytes) {
    return bytes.size() >= kMinSize && bytes.startsWith(QByteArray("Art-Net\0", 8)) &&
           quint8(bytes[8]) == 0x00 && quint8(bytes[9]) == 0xFB;
}

std::optional<TessikLogStateReply> ArtnetOrvanLogPacket::parseStateReply() const {
    if (!isStateReply()) return std::nullopt;
    static const QRegularExpression re(
        QStringLiteral(R"(enabled=(\d+)\s+net=(\d+)\s+level=(\d+)\s+auto_off=(\d+)\s+ring=(\d+))"));
    const QString text = message();
    if (!re.match(text).hasMatch()) return std::nullopt;
    return TessikLogStateReply{text};
}

ArtnetOrvanLogCmdPacket::ArtnetOrvanLogCmdPacket(int command, quint32 parameter, const Mac& target)
    : _b(packetSize, 0) {
    _b.replace(0, 8, QByteArray("Art-Net\0", 8));
    _b[8] = 0x01;
    _b[9] = char(0xFB);
    _b[10] = 0;
    _b[11] = 14;
    _b.replace(14, 6, target.toByteArray());
    _b[20] = char(command);
    for (int i = 0; i < 4; ++i)
        _b[24 + i] = char((parameter >> (8 * i)) & 0xFF);
}

} // namespace kl
