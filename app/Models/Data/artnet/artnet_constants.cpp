#include "Models/Data/artnet/artnet_constants.h"

#include <QStringList>

namespace kl {

bool artnetCheckPacket(QByteArrayView bytes) {
    if (bytes.size() < kArtnetIdLength) return false;
    for (int i = 0; i < kArtnetIdLength; ++i) {
        if (quint8(bytes[i]) != kArtnetId[i]) return false;
    }
    return true;
}

int artnetGetOpCode(QByteArrayView bytes) {
    if (bytes.size() < 10) return -1;
    return (quint8(bytes[9]) << 8) | quint8(bytes[8]);
}

QString artnetDottedIp(std::span<const quint8> four) {
    QStringList parts;
    for (size_t i = 0; i < 4; ++i)
        parts << QString::number(i < four.size() ? four[i] : 0);
    return parts.join(QLatin1Char('.'));
}

QString artnetReadIp(std::span<const quint8> buffer) {
    if (buffer.size() <= 10) return artnetDottedIp({});
    return artnetDottedIp(buffer.subspan(10, std::min<size_t>(4, buffer.size() - 10)));
}

QString artnetReadIp(QByteArrayView buffer) {
    return artnetReadIp(
        std::span<const quint8>(reinterpret_cast<const quint8*>(buffer.data()), buffer.size()));
}

} // namespace kl
