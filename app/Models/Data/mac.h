#pragma once
// A node's 6-byte MAC address as a value; the key of every per-node map.
//
//   kl::Mac a = kl::Mac::fromString("0a:1b:2c:3d:4e:5f");  // kl::FormatError on bad text
//   auto b = kl::Mac::tryParse(text);                      // std::optional, never throws
//   kl::Mac c{1, 2, 3};                                    // 01:02:03:00:00:00
//   a.toString() -> "0A:1B:2C:3D:4E:5F"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace kl {

class Mac {
public:
    // 00:00:00:00:00:00.
    Mac() = default;
    // Element i becomes byte i (its low 8 bits); missing elements stay 0, extra ones are ignored.
    Mac(std::initializer_list<int> bytes);
    explicit Mac(const std::vector<int>& bytes);
    static Mac fromBytes(std::span<const std::uint8_t> bytes);
    static Mac fromBytes(const QByteArray& bytes);

    // Parses "XX:XX:XX:XX:XX:XX" (any separator, either case; characters after the 17th are
    // ignored). Throws kl::FormatError on a short text or a pair that is not hexadecimal.
    static Mac fromString(const QString& text);
    static std::optional<Mac> tryParse(const QString& text);

    // The all-FF address: no particular node.
    static const Mac broadcast;

    const std::array<std::uint8_t, 6>& mac() const { return _bytes; }
    QByteArray toByteArray() const;
    QString toString() const;
    bool isBroadcast() const { return *this == broadcast; }

    bool operator==(const Mac& o) const { return _bytes == o._bytes; }
    auto operator<=>(const Mac& o) const { return _bytes <=> o._bytes; }
    // Equality with a MAC text (parsed; its format errors reach the caller) and with a list.
    bool equals(const QString& text) const { return *this == fromString(text); }
    bool equals(const std::vector<int>& bytes) const { return *this == Mac(bytes); }

    // The hash of the text form.
    std::size_t hashCode() const { return static_cast<std::size_t>(qHash(toString())); }

private:
    std::array<std::uint8_t, 6> _bytes{};
};

inline size_t qHash(const Mac& m, size_t seed = 0) {
    return ::qHash(m.toString(), seed);
}

} // namespace kl

template <> struct std::hash<kl::Mac> {
    std::size_t operator()(const kl::Mac& m) const noexcept { return m.hashCode(); }
};
