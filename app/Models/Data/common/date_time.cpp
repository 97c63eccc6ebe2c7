/*
 * Converts between text, calendar fields, QDateTime and a count of microseconds since the epoch.
 * UTC values use the integer calendar arithmetic below, while local ones go through Qt for the
 * time zone, with the microseconds carried separately because Qt stops at milliseconds. Reading
 * ends in utcMicros or localMicros; writing starts from fields(), which format() lays out as text.
 * Divisions of the count round down, so that instants before 1970 split into non-negative parts.
 */
#include "Models/Data/common/date_time.h"

#include "Controllers/Helpers/clock.h"
#include "Models/Data/common/errors.h"

#include <QDate>
#include <QTime>
#include <cstdio>

namespace kl {

namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;
// Days have a fixed length, without leap seconds.
constexpr std::int64_t kUsPerDay = 86'400 * kUsPerSecond;

// C++ division rounds towards zero, which would put -1 microsecond into millisecond 0; this gives
// -1. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end.
    y -= m <= 2;
    // Eras are blocks of 400 years, after which the calendar repeats. Rounding down keeps yoe
    // within 0..399 for negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 and February 11; the 153 / 5 formula yields the days before each month,
    // such as 31 for April. The unsigned addition of -3 wraps round to the right value.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself, era 4 and doe 135080 add up to 719468, giving 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, using the same March-based years and eras.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365. Day 0 has doe 135080, which
    // gives year 369 of era 4, that is 1969 counted from March.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February return to the civil year that daysFromCivil took them from.
    year = static_cast<int>(y + (m <= 2));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m indexes the table, so it must already be within 1..12.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

std::int64_t utcMicros(int year, int month, int day, int hour, int minute, int second,
                       std::int64_t micros) {
    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Nothing is range-checked here: hour 25 simply runs on into the next day. The LL constants
    // keep the products in 64 bits.
    const std::int64_t inDay = ((hour * 60LL + minute) * 60LL + second) * kUsPerSecond + micros;
    return detail::saturatingMulAdd(days, kUsPerDay, inDay);
}

std::int64_t localMicros(int year, int month, int day, int hour, int minute, int second,
                         std::int64_t micros) {
    const QDateTime q(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
    // Qt gets whole seconds only; the fraction is added afterwards, since QTime could not hold its
    // microseconds.
    return detail::saturatingMulAdd(q.toMSecsSinceEpoch(), 1000, micros);
}

// A tiny cursor over the text being parsed.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool atEnd() const { return i >= s.size(); }
    // The '\0' at the end lets eat() fail there without a separate bounds check.
    char peek() const { return atEnd() ? '\0' : s[i]; }
    // Reads exactly n digits or nothing: on failure neither the position nor out changes.
    bool digits(int n, int& out) {
        if (i + static_cast<std::size_t>(n) > s.size()) return false;
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const char c = s[i + static_cast<std::size_t>(k)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += static_cast<std::size_t>(n);
        out = v;
        return true;
    }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
};

} // namespace

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
    return fromMicrosecondsSinceEpoch(
        utcMicros(year, month, day, hour, minute, second, millisecond * 1000LL + microsecond),
        true);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
    return fromMicrosecondsSinceEpoch(
        localMicros(year, month, day, hour, minute, second, millisecond * 1000LL + microsecond),
        false);
}

DateTime DateTime::nowUtc() {
    // The count is used as it stands, so the clock's time points must tick in microseconds.
    return fromMicrosecondsSinceEpoch(kl::clock().now().time_since_epoch().count(), true);
}

std::optional<DateTime> DateTime::tryParse(std::string_view text) {
    Cursor c{text};
    while (!c.atEnd() && c.peek() == ' ')
        ++c.i;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // The cursor holds its own view, so the shortened one must be copied back. For text of spaces
    // only, i now lies past the end, which atEnd() and digits() both allow for.
    c.s = text;

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t micros = 0;
    if (!c.digits(4, year) || !c.eat('-') || !c.digits(2, month) || !c.eat('-') ||
        !c.digits(2, day))
        return std::nullopt;
    // The month is tested before daysInMonth uses it as an index. Four digits already cap the year
    // at 9999, so only the lower end needs a test.
    if (year < kMinYear || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;

    bool utc = false;
    std::int64_t offsetMinutes = 0;
    bool hasOffset = false;
    // A date alone means midnight in local time; a zone is accepted only after a time.
    if (!c.atEnd()) {
        if (!c.eat('T') && !c.eat('t') && !c.eat(' ')) return std::nullopt;
        if (!c.digits(2, hour) || !c.eat(':') || !c.digits(2, minute)) return std::nullopt;
        if (c.eat(':')) {
            if (!c.digits(2, second)) return std::nullopt;
            if (c.eat('.') || c.eat(',')) {
                int n = 0;
                std::int64_t frac = 0;
                while (!c.atEnd() && c.peek() >= '0' && c.peek() <= '9') {
                    if (n < 6) {
                        frac = frac * 10 + (c.peek() - '0');
                        ++n;
                    }
                    // Advances past surplus digits as well, so that a zone after them is still
                    // found.
                    ++c.i;
                }
                if (n == 0) return std::nullopt;
                // Scales a short fraction up to microseconds: ".25" is read as 25 and becomes
                // 250000.
                for (int k = n; k < 6; ++k)
                    frac *= 10;
                micros = frac;
            }
        }
        // Neither 24:00 nor a leap second written as 60 is accepted.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (c.eat('Z') || c.eat('z')) {
            utc = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            const int sign = c.peek() == '-' ? -1 : 1;
            ++c.i;
            int oh = 0, om = 0;
            if (!c.digits(2, oh)) return std::nullopt;
            if (c.eat(':')) {
                if (!c.digits(2, om)) return std::nullopt;
            } else if (!c.atEnd()) {
                if (!c.digits(2, om)) return std::nullopt;
            }
            if (oh > 23 || om > 59) return std::nullopt;
            utc = true;
            hasOffset = true;
            // The sign covers hours and minutes together: -03:30 is -210 minutes.
            offsetMinutes = sign * (oh * 60LL + om);
        }
        if (!c.atEnd()) return std::nullopt;
    }

    if (utc) {
        std::int64_t us = utcMicros(year, month, day, hour, minute, second, micros);
        // Local time is ahead of UTC by the offset, so it is subtracted: 14:00+02:00 becomes
        // 12:00Z. The offset itself is not kept.
        if (hasOffset) us -= offsetMinutes * 60 * kUsPerSecond;
        return fromMicrosecondsSinceEpoch(us, true);
    }
    return fromMicrosecondsSinceEpoch(localMicros(year, month, day, hour, minute, second, micros),
                                      false);
}

DateTime DateTime::parse(std::string_view text) {
    if (auto d = tryParse(text)) return *d;
    throw FormatError("invalid date-time: \"" + std::string(text) + "\"");
}

DateTime DateTime::fromQDateTime(const QDateTime& q) {
    // A QDateTime with a fixed offset or a named zone keeps its instant but comes out flagged as
    // local.
    return fromMicrosecondsSinceEpoch(detail::saturatingMulAdd(q.toMSecsSinceEpoch(), 1000, 0),
                                      q.timeSpec() == Qt::UTC);
}

QDateTime DateTime::toQDateTime() const {
    // The part below a millisecond is lost, so a round trip through QDateTime can move a value
    // back by up to 999 microseconds.
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), _utc ? Qt::UTC : Qt::LocalTime);
}

std::int64_t DateTime::millisecondsSinceEpoch() const {
    return floorDiv(_us, 1000);
}

DateTime::Fields DateTime::fields() const {
    Fields f{};
    // Lies within 0..999 before the epoch too: -1 microsecond gives 999, matching millisecond -1.
    const std::int64_t subMs = _us - floorDiv(_us, 1000) * 1000;
    f.microsecond = static_cast<int>(subMs);
    if (_utc) {
        // Rounding down leaves rest within one day and non-negative: -1 microsecond is day -1 at
        // 23:59:59.999999.
        const std::int64_t days = floorDiv(_us, kUsPerDay);
        std::int64_t rest = _us - days * kUsPerDay;
        civilFromDays(days, f.year, f.month, f.day);
        f.hour = static_cast<int>(rest / (3600 * kUsPerSecond));
        rest %= 3600 * kUsPerSecond;
        f.minute = static_cast<int>(rest / (60 * kUsPerSecond));
        rest %= 60 * kUsPerSecond;
        f.second = static_cast<int>(rest / kUsPerSecond);
        rest %= kUsPerSecond;
        f.millisecond = static_cast<int>(rest / 1000);
    } else {
        const QDateTime q = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::LocalTime);
        const QDate d = q.date();
        const QTime t = q.time();
        f.year = d.year();
        f.month = d.month();
        f.day = d.day();
        f.hour = t.hour();
        f.minute = t.minute();
        f.second = t.second();
        f.millisecond = t.msec();
    }
    return f;
}

std::string DateTime::format(char separator) const {
    const Fields f = fields();
    char buf[48];
    int n;
    // Other years get a sign and at least six digits, such as +012345, a form that tryParse does
    // not read back.
    if (f.year >= 0 && f.year <= 9999)
        n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", f.year, f.month,
                          f.day, separator, f.hour, f.minute, f.second, f.millisecond);
    else
        n = std::snprintf(buf, sizeof buf, "%+07d-%02d-%02d%c%02d:%02d:%02d.%03d", f.year, f.month,
                          f.day, separator, f.hour, f.minute, f.second, f.millisecond);
    std::string out(buf, static_cast<std::size_t>(n));
    // These digits directly follow the milliseconds, so 250 microseconds turn .000 into .000250.
    // buf can be reused because out has its own copy.
    if (f.microsecond != 0) {
        std::snprintf(buf, sizeof buf, "%03d", f.microsecond);
        out += buf;
    }
    // A local value carries no mark, so its text is read back in the time zone of whichever system
    // parses it.
    if (_utc) out += 'Z';
    return out;
}

std::string DateTime::toIso8601() const {
    return format('T');
}
std::string DateTime::toStdString() const {
    return format(' ');
}

} // namespace kl
