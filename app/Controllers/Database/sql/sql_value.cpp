#include "Controllers/Database/sql/sql_value.h"

namespace kl::sql {

QString toDebugText(const SqlValue& v) {
    struct V {
        QString operator()(std::monostate) const { return QStringLiteral("NULL"); }
        QString operator()(qint64 i) const { return QString::number(i); }
        QString operator()(double d) const { return QString::number(d); }
        QString operator()(const QString& s) const {
            return QLatin1Char('\'') + s + QLatin1Char('\'');
        }
        QString operator()(const QByteArray& b) const {
            return QStringLiteral("blob of %1 bytes").arg(b.size());
        }
    };
    return std::visit(V{}, v);
}

const SqlValue& SqlRow::value(const QString& name) const {
    static const SqlValue null;
    const int i = _result->columnIndex(name);
    return i < 0 ? null : _result->rows[_index][std::size_t(i)];
}

std::optional<qint64> SqlRow::integer(const QString& name) const {
    const SqlValue& v = value(name);
    if (const auto* i = std::get_if<qint64>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (auto i = integerOfReal(*d)) return i;
        throw SqlError(SqlError::Kind::mapping,
                       QStringLiteral("Column %1 holds %2, which cannot be read as an integer")
                           .arg(name, toDebugText(v)));
    }
    return std::nullopt;
}

std::optional<QString> SqlRow::text(const QString& name) const {
    const SqlValue& v = value(name);
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
    return std::nullopt;
}

} // namespace kl::sql
