/*
 * Builds, compares and prints six-byte addresses. The constructors and fromBytes copy what fits
 * into a zero-filled array, so a wrong length is padded or cut instead of rejected. tryParse holds
 * the parsing itself; fromString calls it first and goes over the text again on failure, to word
 * the error. The hashes in the header are taken from toString, so its upper-case form also decides
 * where a map places a key.
 */
#include "Models/Data/mac.h"

#include "Models/Data/common/errors.h"

namespace kl {

// Set by a constructor that is not constexpr, so a static object in another source file cannot
// count on it being filled in while statics are still being initialised.
const Mac Mac::broadcast{255, 255, 255, 255, 255, 255};

Mac::Mac(std::initializer_list<int> bytes) {
    std::size_t i = 0;
    for (int b : bytes) {
        if (i >= 6) break;
        _bytes[i++] = static_cast<std::uint8_t>(b & 0xFF);
    }
}

Mac::Mac(const std::vector<int>& bytes) {
    for (std::size_t i = 0; i < 6 && i < bytes.size(); ++i)
        _bytes[i] = static_cast<std::uint8_t>(bytes[i] & 0xFF);
}

Mac Mac::fromBytes(std::span<const std::uint8_t> bytes) {
    Mac m;
    for (std::size_t i = 0; i < 6 && i < bytes.size(); ++i)
        m._bytes[i] = bytes[i];
    return m;
}

Mac Mac::fromBytes(const QByteArray& bytes) {
    return fromBytes(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

namespace {
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
} // namespace

std::optional<Mac> Mac::tryParse(const QString& text) {
    // Six pairs and five separators make 17 characters. The check also keeps the indexing below in
    // range: the last one read is 3 * 5 + 1 = 16.
    if (text.size() < 17) return std::nullopt;
    Mac m;
    for (int k = 0; k < 6; ++k) {
        // Pair k starts at 3k, so the separators at 2, 5, 8, 11 and 14 are not looked at. For "0a"
        // hi is 0 and lo is 10, giving byte 10.
        const int hi = hexDigit(text[3 * k]);
        const int lo = hexDigit(text[3 * k + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        m._bytes[std::size_t(k)] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return m;
}

Mac Mac::fromString(const QString& text) {
    if (text.size() < 17)
        throw FormatError("MAC string must be at least 17 characters (XX:XX:XX:XX:XX:XX), got " +
                          std::to_string(text.size()) + ": \"" + text.toStdString() + "\"");
    if (auto m = tryParse(text)) return *m;
    // Finds the first bad pair, so that the message can quote it.
    for (int k = 0; k < 6; ++k) {
        const QString pair = text.mid(3 * k, 2);
        if (hexDigit(pair[0]) < 0 || hexDigit(pair[1]) < 0)
            throw FormatError("Invalid radix-16 number (at character 1): \"" + pair.toStdString() +
                              "\" in MAC \"" + text.toStdString() + "\"");
    }
    throw FormatError("invalid MAC: \"" + text.toStdString() + "\"");
}

QByteArray Mac::toByteArray() const {
    return QByteArray(reinterpret_cast<const char*>(_bytes.data()), 6);
}

QString Mac::toString() const {
    static const char* hex = "0123456789ABCDEF";
    QString s;
    s.reserve(17);
    for (std::size_t i = 0; i < 6; ++i) {
        if (i) s += QLatin1Char(':');
        s += QLatin1Char(hex[_bytes[i] >> 4]);
        s += QLatin1Char(hex[_bytes[i] & 0x0F]);
    }
    return s;
}

} // namespace kl
