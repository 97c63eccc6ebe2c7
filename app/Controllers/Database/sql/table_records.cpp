#include "Controllers/Database/sql/table_records.h"

#include <QtNumeric>

#include <array>
#include <limits>
#include <optional>

namespace kl::sql {

namespace {
[[noreturn]] void wrongType(const SqlValue& v, const ColumnInfo& c, const char* wanted) {
    throw SqlError(SqlError::Kind::mapping,
                   QStringLiteral("Column %1 holds %2, which cannot be read as %3")
                       .arg(c.name, toDebugText(v), QLatin1String(wanted)));
}
constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;
constexpr qint64 kUnixEpochJulianDay = 2440588;

// The local wall clock of a local date-time as milliseconds on the epoch's scale.
qint64 wallMSecs(const QDateTime& t) {
    return (t.date().toJulianDay() - kUnixEpochJulianDay) * kDayMs +
           t.time().msecsSinceStartOfDay();
}

QDateTime localAtWall(qint64 wall) {
    const qint64 day = wall >= 0 ? wall / kDayMs : -((-wall + kDayMs - 1) / kDayMs);
    return QDateTime(QDate::fromJulianDay(day + kUnixEpochJulianDay),
                     QTime::fromMSecsSinceStartOfDay(int(wall - day * kDayMs)), Qt::LocalTime);
}

struct LocalHourOffset {
    qint64 hour = std::numeric_limits<qint64>::min();
    qint64 offsetMs = 0;
    bool usable = false;
};
thread_local LocalHourOffset tLocalHour;
// The same for reading: local date-times already made, by their stored seconds. A local
// date-time asks the C library for the zone at every construction (a file check each time where
// TZ is unset), and the rows of one read share few seconds (a batch is written within one), so
// a copy of one made before stands in for most. Forgotten with the offsets, at every job.
struct LocalSecondsMemo {
    static constexpr std::size_t kSlots = 256;
    std::array<qint64, kSlots> seconds;
    std::array<QDateTime, kSlots> local;
    LocalSecondsMemo() { seconds.fill(std::numeric_limits<qint64>::min()); }
};
thread_local LocalSecondsMemo tLocalSeconds;

// Whether every wall time of the hour starting at `start` maps to one instant at one offset:
// the hour's first and last millisecond agree, and so do the instants a day and an hour either
// side (read from the epoch, which is never ambiguous). No zone changes its offset twice
// within two days, so agreement at both ends leaves no change inside.
std::optional<qint64> steadyOffsetOfHour(qint64 start) {
    const qint64 end = start + kHourMs - 1;
    const QDateTime first = localAtWall(start), last = localAtWall(end);
    if (!first.isValid() || !last.isValid()) return std::nullopt;
    const qint64 firstEpoch = first.toMSecsSinceEpoch(), lastEpoch = last.toMSecsSinceEpoch();
    const qint64 offset = start - firstEpoch;
    if (end - lastEpoch != offset) return std::nullopt;
    for (qint64 at : {firstEpoch - 25 * kHourMs, lastEpoch + 25 * kHourMs}) {
        const QDateTime probe = QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime);
        if (!probe.isValid() || wallMSecs(probe) - at != offset) return std::nullopt;
    }
    return offset;
}
} // namespace

qint64 epochMSecs(const QDateTime& v) {
    if (v.timeSpec() != Qt::LocalTime) return v.toMSecsSinceEpoch();
    const qint64 wall = wallMSecs(v);
    const qint64 hour = wall >= 0 ? wall / kHourMs : -((-wall + kHourMs - 1) / kHourMs);
    LocalHourOffset& c = tLocalHour;
    if (c.hour != hour) {
        const auto offset = steadyOffsetOfHour(hour * kHourMs);
        c = {hour, offset.value_or(0), offset.has_value()};
    }
    return c.usable ? wall - c.offsetMs : v.toMSecsSinceEpoch();
}

void forgetLocalOffsets() {
    tLocalHour = {};
    tLocalSeconds.seconds.fill(std::numeric_limits<qint64>::min());
}

qint64 readInteger(const SqlValue& v, const ColumnInfo& c) {
    if (const auto* i = std::get_if<qint64>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v))
        if (auto i = integerOfReal(*d)) return *i;
    wrongType(v, c, "an integer");
}

double readReal(const SqlValue& v, const ColumnInfo& c) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<qint64>(&v)) return double(*i);
    wrongType(v, c, "a real number");
}

bool readBool(const SqlValue& v, const ColumnInfo& c) {
    if (const auto* i = std::get_if<qint64>(&v)) return *i != 0;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0.0;
    wrongType(v, c, "a truth value");
}

QString readText(const SqlValue& v, const ColumnInfo& c) {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v)) return QString::number(*d);
    wrongType(v, c, "text");
}

QDateTime readDateTime(const SqlValue& v, const ColumnInfo& c) {
    // Whole seconds since the epoch, read back as local time: a local date-time, not one at
    // the offset of the moment, so it equals and prints as the local one written, and moving
    // it across a change of summer time takes the offset of the other side. Seconds whose
    // milliseconds do not fit 64 bits, or that lie outside the range a date-time can show, are
    // no date-time.
    const qint64 s = readInteger(v, c);
    qint64 ms = 0;
    if (!qMulOverflow(s, qint64(1000), &ms)) {
        LocalSecondsMemo& memo = tLocalSeconds;
        const std::size_t slot = std::size_t(quint64(s) % LocalSecondsMemo::kSlots);
        if (memo.seconds[slot] == s) return memo.local[slot];
        QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        if (t.isValid()) {
            memo.seconds[slot] = s;
            memo.local[slot] = t;
            return t;
        }
    }
    wrongType(v, c, "a date-time");
}

void throwNullInNonNullable(const QString& table, const ColumnInfo& c) {
    throw SqlError(SqlError::Kind::mapping,
                   QStringLiteral("Non-nullable column %1.%2 holds NULL").arg(table, c.name));
}

QString valueText(qint64 v) {
    return QString::number(v);
}
QString valueText(double v) {
    QString s = QString::number(v, 'g', 17);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) &&
        !s.contains(QLatin1Char('n')))
        s += QStringLiteral(".0");
    return s;
}
QString valueText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString valueText(const QString& v) {
    return v;
}
QString valueText(const QDateTime& v) {
    return v.isValid() ? v.toLocalTime().toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

} // namespace kl::sql
