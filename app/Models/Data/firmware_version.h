/*
 * Holds a version as two integers and orders it by major, then minor. The four ordering operators
 * go through compareTo, so a change to the order belongs there.
 */
#pragma once
// A node's firmware version: major and minor, compared as integers (1.10 is newer than 1.9).

#include <QString>
#include <compare>
#include <cstddef>
#include <optional>

namespace kl {

struct FirmwareVersion {
    int major = 0;
    int minor = 0;

    // "2.4.1" -> 2.4, "3" -> 3.0, "1.x" -> 1.0; empty, none or a non-integer first part -> none.
    static std::optional<FirmwareVersion> tryParse(const QString& text);
    static std::optional<FirmwareVersion> tryParse(const std::optional<QString>& text) {
        return text ? tryParse(*text) : std::nullopt;
    }

    // Minor counts only when the majors are equal: 1.10 against 1.9 compares 10 with 9 and gives
    // 1.
    int compareTo(const FirmwareVersion& o) const {
        if (major != o.major) return major < o.major ? -1 : 1;
        if (minor != o.minor) return minor < o.minor ? -1 : 1;
        return 0;
    }
    // Compares both fields, so it agrees with compareTo returning 0; a new field would have to
    // enter both.
    bool operator==(const FirmwareVersion&) const = default;
    bool operator<(const FirmwareVersion& o) const { return compareTo(o) < 0; }
    bool operator>(const FirmwareVersion& o) const { return compareTo(o) > 0; }
    bool operator<=(const FirmwareVersion& o) const { return compareTo(o) <= 0; }
    bool operator>=(const FirmwareVersion& o) const { return compareTo(o) >= 0; }

    // Equal versions hash equally; 1.10 gives 65599 + 10 = 65609.
    std::size_t hashCode() const { return std::size_t(major) * 65599u + std::size_t(minor); }
    // "1.2".
    QString toString() const { return QStringLiteral("%1.%2").arg(major).arg(minor); }
};

} // namespace kl
