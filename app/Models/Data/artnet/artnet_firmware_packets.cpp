#include "Models/Data/artnet/artnet_firmware_packets.h"

#include <algorithm>

namespace kl {

ArtnetFirmwareMasterPacket::ArtnetFirmwareMasterPacket() : _b(packetSize, 0) {
    _b.replace(0, 8, QByteArray("Art-Net\0", 8));
    _b[8] = char(0x00);
    _b[9] = char(0xF2);
    _b[10] = 0;
    _b[11] = 14;
}

ArtnetFirmwareMasterPacket::ArtnetFirmwareMasterPacket(const QByteArray& raw) : _b(packetSize, 0) {
    _b.replace(0, std::min<qsizetype>(raw.size(), packetSize), raw.left(packetSize));
}

quint32 ArtnetFirmwareMasterPacket::u32(int o) const {
    return quint32(quint8(_b[o])) | (quint32(quint8(_b[o + 1])) << 8) |
           (quint32(quint8(_b[o + 2])) << 16) | (quint32(quint8(_b[o + 3])) << 24);
}

void ArtnetFirmwareMasterPacket::setU32(int o, quint32 v) {
    for (int i = 0; i < 4; ++i)
        _b[o + i] = char((v >> (8 * i)) & 0xFF);
}

void ArtnetFirmwareMasterPacket::setDigest(const QByteArray& md5) {
    _b.replace(20, 16, md5.left(16).leftJustified(16, '\0'));
}

void ArtnetFirmwareMasterPacket::setData(const FirmwareWords& image, std::size_t from,
                                         std::size_t count) {
    if (from >= image.size()) return;
    count = std::min({count, image.size() - from, std::size_t(kMaxWords)});
    for (std::size_t i = 0; i < count; ++i) {
        const quint16 w = image[from + i];
        _b[int(40 + 2 * i)] = char(w & 0xFF);
        _b[int(41 + 2 * i)] = char(w >> 8);
    }
}

QString ArtnetFirmwareMasterPacket::blockTypeName(int type, int blockId) {
    switch (type) {
    case 0:
        return QStringLiteral("First Firmware Block");
    case 1:
        return QStringLiteral("Continued Block ") + QString::number(blockId);
    case 2:
        return QStringLiteral("Last Firmware Block");
    case 3:
        return QStringLiteral("First UBEA Block");
    case 4:
        return QStringLiteral("UBEA Block ") + QString::number(blockId);
    case 5:
        return QStringLiteral("Last UBEA Block");
    case 48:
        return QStringLiteral("First Show Block");
    case 49:
        return QStringLiteral("Last Show Block");
    case 192:
        return QStringLiteral("Memory Block");
    case 193:
        return QStringLiteral("DMX Block");
    case 195:
        return QStringLiteral("Directory Block");
    default:
        return QStringLiteral("Unkown Type");
    }
}

QString ArtnetFirmwareMasterPacket::toString() const {
    QString s = QStringLiteral("***Artnet Firmware Master Packet***\n");
    s += QStringLiteral("Id: ") + QString::fromLatin1(_b.left(7)) + '\n';
    s += QStringLiteral("Opcode: 0x") + QString::number((quint8(_b[8]) << 8) | quint8(_b[9]), 16) +
         '\n';
    s += QStringLiteral("Protocol Version: ") +
         QString::number((quint8(_b[10]) << 8) | quint8(_b[11])) + '\n';
    s += QStringLiteral("Block Type: ") + blockTypeName(blockType(), blockId()) + '\n';
    s += QStringLiteral("Block Id: ") + QString::number(blockId()) + '\n';
    s += QStringLiteral("Firmware Length (words - Int16): ") + QString::number(firmwareLength()) +
         '\n';
    s += QStringLiteral("Data:\n");
    for (int i = 0; i < kMaxWords; ++i) {
        const int hiFirst = (quint8(_b[40 + 2 * i]) << 8) | quint8(_b[41 + 2 * i]);
        s += QString::number(hiFirst, 16).rightJustified(2, '0').leftJustified(3, ' ');
        if (i % 16 == 15) s += '\n';
    }
    s += QStringLiteral("************************************");
    return s;
}

ArtnetFirmwareReplyPacket::ArtnetFirmwareReplyPacket(const QByteArray& raw) : _b(packetSize, 0) {
    _b.replace(0, std::min<qsizetype>(raw.size(), packetSize), raw.left(packetSize));
}

quint32 ArtnetFirmwareReplyPacket::requestedBlock() const {
    return quint32(quint8(_b[15])) | (quint32(quint8(_b[16])) << 8) |
           (quint32(quint8(_b[17])) << 16) | (quint32(quint8(_b[18])) << 24);
}

QString ArtnetFirmwareReplyPacket::toString() const {
    QString t;
    switch (type()) {
    case 0:
        t = QStringLiteral("Last block received successfully");
        break;
    case 1:
        t = QStringLiteral("All firmware blocks received successfully");
        break;
    case 255:
        t = QStringLiteral("Firmware block failure");
        break;
    default:
        t = QStringLiteral("Unkown Type");
    }
    return QStringLiteral("***Artnet Firmware Reply Packet***\nId: ") +
           QString::fromLatin1(_b.left(7)) + QStringLiteral("\nOpcode: 0x") +
           QString::number((quint8(_b[8]) << 8) | quint8(_b[9]), 16) +
           QStringLiteral("\nProtocol Version: ") +
           QString::number((quint8(_b[10]) << 8) | quint8(_b[11])) +
           QStringLiteral("\nBlock Type: ") + t;
}

} // namespace kl
