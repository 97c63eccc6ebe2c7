#pragma once
// kl::DateTime: an instant with microsecond precision and a UTC-or-local flag.
//
// QDateTime keeps only milliseconds, while the stored rows and the outbox payloads carry
// microseconds, so the domain model uses this value type for every date-time it holds.
//
//   auto t = kl::DateTime::parse("2024-05-01T12:30:00.000250Z");   // throws kl::FormatError
//   auto o = kl::DateTime::tryParse(text);                         // std::optional
//   t.toIso8601String()   -> "2024-05-01T12:30:00.000250Z"
//   t.toString()          -> "2024-05-01 12:30:00.000250Z"
//   kl::DateTime::nowUtc()  (through kl::clock(), so tests run on virtual time)
//
// Text forms: date, time with three fraction digits, three more only when the sub-millisecond
// part is not zero, and "Z" for a UTC value; a local value has no offset.
// Parsing accepts "YYYY-MM-DD", then optionally "T" or " " and "HH:MM[:SS[.fraction]]", the
// fraction with 1 to 6 digits (more are cut off at microseconds), then "Z"/"z" (UTC), an
// offset "+HH:MM", "+HHMM" or "+HH" (converted to UTC), or nothing (local time).
//
// Only the years 1 to 9999 parse. Values that would leave the microseconds' range (about
// 292,000 years either side of the epoch) stop at its ends instead of overflowing.
//
// Equality: same instant and same UTC flag. Ordering (<, <=, ...): by instant only.

#include <QDateTime>
#include <QString>
#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

namespace detail {
// a * b + c, held at the ends of the 64-bit range where it would leave it.
inline std::int64_t saturatingMulAdd(std::int64_t a, std::int64_t b, std::int64_t c) {
    std::int64_t product = 0, sum = 0;
    const bool negative = (a < 0) != (b < 0);
    if (__builtin_mul_overflow(a, b, &product))
        return negative ? std::numeric_limits<std::int64_t>::min()
                        : std::numeric_limits<std::int64_t>::max();
    if (__builtin_add_overflow(product, c, &sum))
        return c < 0 ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
    return sum;
}
} // namespace detail

// The range of years the text forms read.
inline constexpr int kMinYear = 1;
inline constexpr int kMaxYear = 9999;

class DateTime {
public:
    // The Unix epoch in UTC.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc = false) {
        DateTime d;
        d._us = us;
        d._utc = isUtc;
        return d;
    }
    static DateTime fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc = false) {
        return fromMicrosecondsSinceEpoch(detail::saturatingMulAdd(ms, 1000, 0), isUtc);
    }
    // A UTC value from calendar fields (month 1..12).
    static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                        int second = 0, int millisecond = 0, int microsecond = 0);
    // A local value from calendar fields, interpreted in the system time zone.
    static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                          int second = 0, int millisecond = 0, int microsecond = 0);

    // The present time in UTC (kl::clock().now()).
    static DateTime nowUtc();
    // The present time as a local value.
    static DateTime now() { return nowUtc().toLocal(); }

    static std::optional<DateTime> tryParse(std::string_view text);
    static std::optional<DateTime> tryParse(const char* text) {
        return tryParse(std::string_view(text));
    }
    static std::optional<DateTime> tryParse(const QString& text) {
        return tryParse(std::string_view(text.toStdString()));
    }
    // Throws kl::FormatError on malformed text.
    static DateTime parse(std::string_view text);
    static DateTime parse(const char* text) { return parse(std::string_view(text)); }
    static DateTime parse(const QString& text) {
        return parse(std::string_view(text.toStdString()));
    }

    static DateTime fromQDateTime(const QDateTime& q);
    QDateTime toQDateTime() const;

    std::int64_t microsecondsSinceEpoch() const { return _us; }
    // Rounded down (towards the past).
    std::int64_t millisecondsSinceEpoch() const;
    bool isUtc() const { return _utc; }

    DateTime toUtc() const { return fromMicrosecondsSinceEpoch(_us, true); }
    DateTime toLocal() const { return fromMicrosecondsSinceEpoch(_us, false); }

    DateTime addMicroseconds(std::int64_t us) const {
        return fromMicrosecondsSinceEpoch(detail::saturatingMulAdd(_us, 1, us), _utc);
    }
    DateTime addMilliseconds(std::int64_t ms) const {
        return addMicroseconds(detail::saturatingMulAdd(ms, 1000, 0));
    }
    // this - other, in microseconds.
    std::int64_t differenceMicros(const DateTime& other) const { return _us - other._us; }

    // Calendar fields in the value's own zone (UTC or the system time zone).
    struct Fields {
        int year, month, day, hour, minute, second, millisecond, microsecond;
    };
    Fields fields() const;

    std::string toIso8601() const; // "2024-05-01T12:30:00.000Z"
    QString toIso8601String() const { return QString::fromStdString(toIso8601()); }
    std::string toStdString() const; // "2024-05-01 12:30:00.000Z"
    QString toString() const { return QString::fromStdString(toStdString()); }

    bool operator==(const DateTime& o) const { return _us == o._us && _utc == o._utc; }
    // Instant order, ignoring the zone flag.
    bool operator<(const DateTime& o) const { return _us < o._us; }
    bool operator>(const DateTime& o) const { return _us > o._us; }
    bool operator<=(const DateTime& o) const { return _us <= o._us; }
    bool operator>=(const DateTime& o) const { return _us >= o._us; }
    int compareTo(const DateTime& o) const { return _us < o._us ? -1 : (_us > o._us ? 1 : 0); }
    bool isAtSameMomentAs(const DateTime& o) const { return _us == o._us; }

    std::size_t hashValue() const {
        return std::hash<std::int64_t>()(_us) * 31u + (_utc ? 1u : 0u);
    }

private:
    std::string format(char separator) const;
    std::int64_t _us = 0;
    bool _utc = true;
};

} // namespace kl

template <> struct std::hash<kl::DateTime> {
    std::size_t operator()(const kl::DateTime& d) const noexcept { return d.hashValue(); }
};
