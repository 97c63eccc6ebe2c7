#include "Controllers/Database/sql/table_records.h"

#include <QtNumeric>

namespace kl::sql {

namespace {
[[noreturn]] void wrongType(const SqlValue& v, const ColumnInfo& c, const char* wanted) {
    throw SqlError(SqlError::Kind::mapping,
                   QStringLiteral("Column %1 holds %2, which cannot be read as %3")
                       .arg(c.name, toDebugText(v), QLatin1String(wanted)));
}
} // namespace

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
    // Whole seconds since the epoch, read back as local time. Seconds whose milliseconds do
    // not fit 64 bits, or that lie outside the range a date-time can show, are no date-time.
    qint64 ms = 0;
    if (!qMulOverflow(readInteger(v, c), qint64(1000), &ms)) {
        QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
        if (t.isValid()) return t;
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
