#include "Models/Data/rdm/rdm.h"

#include <algorithm>
#include <stdexcept>

namespace kl {

namespace rdm {

std::optional<ResponseType> responseTypeOf(int byte) {
    if (byte < 0 || byte > 3) return std::nullopt;
    return static_cast<ResponseType>(byte);
}

QString nackReasonName(std::optional<int> reason) {
    static const char* const names[] = {"UNKNOWN_PID",
                                        "FORMAT_ERROR",
                                        "HARDWARE_FAULT",
                                        "PROXY_REJECT",
                                        "WRITE_PROTECT",
                                        "UNSUPPORTED_COMMAND_CLASS",
                                        "DATA_OUT_OF_RANGE",
                                        "BUFFER_FULL",
                                        "PACKET_SIZE_UNSUPPORTED",
                                        "SUB_DEVICE_OUT_OF_RANGE",
                                        "PROXY_BUFFER_FULL"};
    if (!reason || *reason < 0 || *reason > 10) return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[*reason]);
}

} // namespace rdm

QString rdm_pid::hex4(int pid) {
    return QStringLiteral("%1").arg(pid & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QStringList rdm_pid::loggablePd(int pid, int commandClass, QByteArrayView pd) {
    const int hidden = pinBytes(pid, commandClass, int(pd.size()));
    QStringList parts;
    for (int i = 0; i < pd.size(); ++i)
        parts << (i < hidden ? QStringLiteral("**")
                             : QStringLiteral("0x%1").arg(quint8(pd[i]), 2, 16, QLatin1Char('0')));
    return parts;
}

// ---- RDMUid ----

RDMUid RDMUid::fromBytes(QByteArrayView bytes) {
    if (bytes.size() != 6) return RDMUid();
    std::int64_t v = 0;
    for (int i = 0; i < 6; ++i)
        v |= std::int64_t(std::uint8_t(bytes[i])) << (8 * i);
    return RDMUid(v);
}

RDMUid RDMUid::fromParts(int manufacturerId, std::uint32_t deviceId) {
    const char b[6] = {
        char((manufacturerId >> 8) & 0xFF), char(manufacturerId & 0xFF),  char(deviceId >> 24),
        char((deviceId >> 16) & 0xFF),      char((deviceId >> 8) & 0xFF), char(deviceId & 0xFF)};
    return fromBytes(QByteArrayView(b, 6));
}

RDMUid RDMUid::manufacturerBroadcast(int manufacturerId) {
    return fromParts(manufacturerId, 0xFFFFFFFFu);
}

QByteArray RDMUid::toBytes() const {
    QByteArray out(6, '\0');
    for (int i = 0; i < 6; ++i)
        out[i] = char((_value >> (8 * i)) & 0xFF);
    return out;
}

std::uint32_t RDMUid::deviceId() const {
    std::uint32_t d = 0;
    for (int i = 2; i < 6; ++i)
        d = (d << 8) | std::uint32_t((_value >> (8 * i)) & 0xFF);
    return d;
}

QString RDMUid::toFormattedString() const {
    QString out;
    out.reserve(13);
    for (int i = 0; i < 6; ++i) {
        if (i == 2) out += QLatin1Char(':');
        out += QStringLiteral("%1").arg(int((_value >> (8 * i)) & 0xFF), 2, 16, QLatin1Char('0'));
    }
    return out.toUpper();
}

QString RDMUid::toString() const {
    QString out = QStringLiteral("0x");
    for (int i = 0; i < 6; ++i)
        out += QString::number(int((_value >> (8 * i)) & 0xFF), 16);
    return out;
}

// ---- RDMPacket ----

RDMPacket::RDMPacket(const RDMUid& dest, int commandClass, int pid, const QByteArray& pd,
                     int subDevice) {
    build(dest, commandClass, pid, int(pd.size()), pd, subDevice);
}

RDMPacket::RDMPacket(const RDMUid& dest, int commandClass, int pid, int pdl, const QByteArray& pd,
                     int subDevice) {
    build(dest, commandClass, pid, pdl, pd, subDevice);
}

void RDMPacket::build(const RDMUid& dest, int commandClass, int pid, int pdl, const QByteArray& pd,
                      int subDevice) {
    if (pd.size() > kPdSpace)
        throw std::out_of_range("RDM parameter data of " + std::to_string(pd.size()) +
                                " bytes does not fit the frame");
    _packet[0] = kStartCode;
    _packet[1] = kSubStartCode;
    putUid(3, dest);
    _packet[15] = 0;
    _packet[16] = 1;
    _packet[17] = 0;
    _packet[18] = std::uint8_t(subDevice >> 8);
    _packet[19] = std::uint8_t(subDevice);
    _packet[20] = std::uint8_t(commandClass);
    _packet[21] = std::uint8_t(pid >> 8);
    _packet[22] = std::uint8_t(pid);
    _packet[23] = std::uint8_t(pdl);
    std::copy(pd.begin(), pd.end(), _packet.begin() + kHeaderSize);
    _packet[2] = std::uint8_t(_packet[23] + kHeaderSize);
}

RDMPacket RDMPacket::fromBytes(QByteArrayView bytes) {
    RDMPacket p;
    const auto n = std::min<qsizetype>(bytes.size(), kSize);
    for (qsizetype i = 0; i < n; ++i)
        p._packet[i] = std::uint8_t(bytes[i]);
    return p;
}

RDMUid RDMPacket::uidAt(int at) const {
    return RDMUid::fromBytes(QByteArrayView(reinterpret_cast<const char*>(_packet.data()) + at, 6));
}

void RDMPacket::putUid(int at, const RDMUid& uid) {
    for (int i = 0; i < 6; ++i)
        _packet[at + i] = std::uint8_t((uid.value() >> (8 * i)) & 0xFF);
}

int RDMPacket::checksum() const {
    const int at = kHeaderSize + pdl();
    // A PDL of 232 leaves one byte for the checksum and 233 none: the missing bytes read 0.
    const int hi = at < kSize ? _packet[at] : 0;
    const int lo = at + 1 < kSize ? _packet[at + 1] : 0;
    return (hi << 8) | lo;
}

QByteArray RDMPacket::pd() const {
    return QByteArray(reinterpret_cast<const char*>(_packet.data()) + kHeaderSize, kPdSpace);
}

QByteArray RDMPacket::parameterData() const {
    return QByteArray(reinterpret_cast<const char*>(_packet.data()) + kHeaderSize,
                      std::min(pdl(), kMaxPdl));
}

int RDMPacket::pdByte(int i) const {
    if (i < 0 || i >= std::min(pdl(), kMaxPdl)) return 0;
    return _packet[kHeaderSize + i];
}

int RDMPacket::pdU16(int i) const {
    if (i < 0 || i + 1 >= std::min(pdl(), kMaxPdl)) return 0;
    return (pdByte(i) << 8) | pdByte(i + 1);
}

std::uint32_t RDMPacket::pdU32(int i) const {
    if (i < 0 || i + 3 >= std::min(pdl(), kMaxPdl)) return 0;
    return (std::uint32_t(pdU16(i)) << 16) | std::uint32_t(pdU16(i + 2));
}

void RDMPacket::setPd(const QByteArray& pd) {
    if (pd.size() > kPdSpace)
        throw std::out_of_range("RDM parameter data of " + std::to_string(pd.size()) +
                                " bytes does not fit the frame");
    std::copy(pd.begin(), pd.end(), _packet.begin() + kHeaderSize);
}

int RDMPacket::calcChecksum() const {
    const int end = std::min(messageLength(), kSize);
    int sum = 0;
    for (int i = 0; i < end; ++i)
        sum += _packet[i];
    return sum & 0xFFFF;
}

void RDMPacket::stampChecksum() {
    const int at = messageLength();
    if (at + 1 >= kSize) return;
    const int sum = calcChecksum();
    _packet[at] = std::uint8_t(sum >> 8);
    _packet[at + 1] = std::uint8_t(sum);
}

bool RDMPacket::isWellFormed(int receivedLength) const {
    return _packet[0] == kStartCode && _packet[1] == kSubStartCode && pdl() <= kMaxPdl &&
           messageLength() == pdl() + kHeaderSize && receivedLength >= messageLength() + 2;
}

QString RDMPacket::getStringFromPD(int start) const {
    const int n = pdl();
    if (n == 0 || start >= n) return QString();
    const int end = std::min(n, kPdSpace);
    QString out;
    for (int i = std::max(start, 0); i < end; ++i) {
        const int b = _packet[kHeaderSize + i];
        if (b >= 32 && b <= 126)
            out += QLatin1Char(char(b));
        else if (b < 32)
            out += QLatin1Char(' ');
    }
    return out.trimmed();
}

QByteArray RDMPacket::frameBytes() const {
    const int n = std::min(messageLength() + 2, kSize);
    return QByteArray(reinterpret_cast<const char*>(_packet.data()), n);
}

QByteArray RDMPacket::toByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(_packet.data()), kSize);
}

} // namespace kl
