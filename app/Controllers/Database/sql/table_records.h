#pragma once
// Table records: what KL_SQL_DECLARE_TABLE declares for each table of the local database (the
// row record, its companion and the table object), and what they share: the tri-state
// companion value, the C++ types of row members, conversions to and from SQLite values, and
// the generic operations (text form, JSON form, hash, validation, row mapping). The per-table
// classes are expanded from one description per table in app_database_tables.h.
//
// Types as stored and as read:
//   integer   qint64     INTEGER
//   text      QString    TEXT
//   real      double     REAL
//   truth     bool       INTEGER 1/0 (any non-zero reads true)
//   date-time QDateTime  INTEGER whole seconds since the epoch (fraction dropped toward zero),
//                        read back on the local clock (the instant at its local offset)
// A nullable column is std::optional<T> in a row record.

#include "Controllers/Database/sql/sql_value.h"
#include "Controllers/Database/sql/table_info.h"

#include <QDateTime>
#include <QHash>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kl::sql {

// One member of a companion: absent (the column is not written), null (writes NULL) or a
// value. "Absent" and "null" are different things: an absent column takes its SQL default
// on insert and keeps its value on update; a null one is written as NULL.
template <class T> class Value {
public:
    Value() = default; // absent
    template <class U>
    requires(std::is_convertible_v<U&&, T> && !std::is_same_v<std::decay_t<U>, Value>) Value(U&& v)
        : _state(State::present), _value(std::forward<U>(v)) {}
    Value(std::nullopt_t) : _state(State::null) {}
    Value(const std::optional<T>& v)
        : _state(v ? State::present : State::null), _value(v ? *v : T{}) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    // Present means written: with a value or as NULL.
    bool present() const { return _state != State::absent; }
    bool isAbsent() const { return _state == State::absent; }
    bool isNull() const { return _state == State::null; }
    bool hasValue() const { return _state == State::present; }
    // The value; a default T when absent or null.
    const T& value() const { return _value; }
    std::optional<T> toOptional() const {
        return hasValue() ? std::optional<T>(_value) : std::nullopt;
    }

    bool operator==(const Value& o) const {
        return _state == o._state && (_state != State::present || _value == o._value);
    }

private:
    enum class State { absent, null, present };
    State _state = State::absent;
    T _value{};
};

// Column type tags used by the table descriptions.
struct IntCol {
    using type = qint64;
    static constexpr ColumnType kind = ColumnType::integer;
};
struct TextCol {
    using type = QString;
    static constexpr ColumnType kind = ColumnType::text;
};
struct RealCol {
    using type = double;
    static constexpr ColumnType kind = ColumnType::real;
};
struct BoolCol {
    using type = bool;
    static constexpr ColumnType kind = ColumnType::boolean;
};
struct DateTimeCol {
    using type = QDateTime;
    static constexpr ColumnType kind = ColumnType::dateTime;
};

template <class Col, bool Nullable>
using RowField =
    std::conditional_t<Nullable, std::optional<typename Col::type>, typename Col::type>;

// Column name to bound value, in column order.
using ColumnValues = std::vector<std::pair<QString, SqlValue>>;

// ---- conversions --------------------------------------------------------------------------

inline SqlValue toSqlValue(qint64 v) {
    return v;
}
inline SqlValue toSqlValue(double v) {
    return v;
}
inline SqlValue toSqlValue(bool v) {
    return qint64(v ? 1 : 0);
}
inline SqlValue toSqlValue(const QString& v) {
    return v;
}
// Milliseconds since the epoch of a valid date-time, the same as QDateTime::toMSecsSinceEpoch.
// A local time goes through the calendar's C functions at every call (a few microseconds);
// here the offset of each local hour is worked out once per thread and reused while that
// hour holds no change of offset, so a batch of rows from one day costs one look-up.
qint64 epochMSecs(const QDateTime& v);
// Forgets the remembered local offsets of this thread, and the local date-times already read,
// so that a change of the machine's time zone counts from the next batch on. Every job and
// every outermost transaction starts with it.
void forgetLocalOffsets();

// Whole seconds; the fraction of a second is dropped toward zero. An invalid date-time is
// written as NULL.
inline SqlValue toSqlValue(const QDateTime& v) {
    if (!v.isValid()) return std::monostate{};
    return qint64(epochMSecs(v) / 1000);
}
template <class T> SqlValue toSqlValue(const std::optional<T>& v) {
    return v ? toSqlValue(*v) : SqlValue(std::monostate{});
}
template <class T> SqlValue toSqlValue(const Value<T>& v) {
    return v.hasValue() ? toSqlValue(v.value()) : SqlValue(std::monostate{});
}

// Reads a stored value as the column's type; throws SqlError(mapping) on a value that cannot
// be read as that type.
qint64 readInteger(const SqlValue& v, const ColumnInfo& c);
double readReal(const SqlValue& v, const ColumnInfo& c);
bool readBool(const SqlValue& v, const ColumnInfo& c);
QString readText(const SqlValue& v, const ColumnInfo& c);
QDateTime readDateTime(const SqlValue& v, const ColumnInfo& c); // a local date-time
[[noreturn]] void throwNullInNonNullable(const QString& table, const ColumnInfo& c);

template <class T> T readAs(const SqlValue& v, const ColumnInfo& c) {
    if constexpr (std::is_same_v<T, qint64>)
        return readInteger(v, c);
    else if constexpr (std::is_same_v<T, double>)
        return readReal(v, c);
    else if constexpr (std::is_same_v<T, bool>)
        return readBool(v, c);
    else if constexpr (std::is_same_v<T, QString>)
        return readText(v, c);
    else
        return readDateTime(v, c);
}

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

template <class F>
void readField(F& field, const SqlValue& v, const TableInfo& t, const ColumnInfo& c) {
    if constexpr (IsOptional<F>::value) {
        if (isNull(v))
            field.reset();
        else
            field = readAs<typename F::value_type>(v, c);
    } else {
        if (isNull(v)) throwNullInNonNullable(t.name, c);
        field = readAs<F>(v, c);
    }
}

// ---- text, JSON and hash ------------------------------------------------------------------

QString valueText(qint64 v);
QString valueText(double v);
QString valueText(bool v);
QString valueText(const QString& v);
QString valueText(const QDateTime& v); // local ISO text with milliseconds
template <class T> QString valueText(const std::optional<T>& v) {
    return v ? valueText(*v) : QStringLiteral("null");
}
template <class T> QString valueText(const Value<T>& v) {
    if (v.isAbsent()) return QStringLiteral("Value.absent()");
    if (v.isNull()) return QStringLiteral("Value(null)");
    return QStringLiteral("Value(") + valueText(v.value()) + QLatin1Char(')');
}

inline nlohmann::ordered_json jsonValue(qint64 v) {
    return v;
}
inline nlohmann::ordered_json jsonValue(double v) {
    return v;
}
inline nlohmann::ordered_json jsonValue(bool v) {
    return v;
}
inline nlohmann::ordered_json jsonValue(const QString& v) {
    return v.toStdString();
}
// Integer milliseconds since the epoch.
inline nlohmann::ordered_json jsonValue(const QDateTime& v) {
    return v.isValid() ? nlohmann::ordered_json(epochMSecs(v)) : nullptr;
}
template <class T> nlohmann::ordered_json jsonValue(const std::optional<T>& v) {
    return v ? jsonValue(*v) : nlohmann::ordered_json(nullptr);
}

template <class T> std::size_t fieldHash(const T& v, std::size_t seed) {
    // Qt's overloads for plain values; a qHash of namespace kl (Mac, NodeId) declared before
    // this header would otherwise hide them.
    using ::qHash;
    if constexpr (IsOptional<T>::value)
        return v ? qHash(*v, seed) : qHash(0x9e3779b9u, seed);
    else
        return qHash(v, seed);
}

// ---- generic operations over generated classes --------------------------------------------

template <class Row> QString rowToString(const Row& row) {
    const auto& t = Row::tableInfo();
    QString s = QString::fromLatin1(Row::className) + QLatin1Char('(');
    std::size_t i = 0;
    row.visit([&](const auto& field) {
        if (i) s += QStringLiteral(", ");
        s += t.columns[i].member + QStringLiteral(": ") + valueText(field);
        ++i;
    });
    return s + QLatin1Char(')');
}

template <class Row> nlohmann::ordered_json rowToJson(const Row& row) {
    const auto& t = Row::tableInfo();
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    std::size_t i = 0;
    row.visit(
        [&](const auto& field) { j[t.columns[i++].member.toStdString()] = jsonValue(field); });
    return j;
}

template <class Row> std::size_t rowHash(const Row& row, std::size_t seed) {
    std::size_t h = seed;
    row.visit([&](const auto& field) { h = fieldHash(field, h); });
    return h;
}

// Every non-nullable member; a nullable member only when it holds a value (nullToAbsent) or
// always (as NULL) otherwise.
template <class Row> ColumnValues rowColumns(const Row& row, bool nullToAbsent) {
    const auto& t = Row::tableInfo();
    ColumnValues out;
    std::size_t i = 0;
    row.visit([&](const auto& field) {
        using F = std::decay_t<decltype(field)>;
        if constexpr (IsOptional<F>::value) {
            if (field || !nullToAbsent) out.emplace_back(t.columns[i].name, toSqlValue(field));
        } else {
            out.emplace_back(t.columns[i].name, toSqlValue(field));
        }
        ++i;
    });
    return out;
}

template <class F> auto toCompanionValue(const F& field, bool nullToAbsent) {
    if constexpr (IsOptional<F>::value) {
        using T = typename F::value_type;
        if (!field) return nullToAbsent ? Value<T>::absent() : Value<T>::null();
        return Value<T>(*field);
    } else {
        return Value<F>(field);
    }
}

template <class Companion> ColumnValues companionColumns(const Companion& c) {
    const auto& t = Companion::tableInfo();
    ColumnValues out;
    std::size_t i = 0;
    c.visit([&](const auto& v) {
        if (v.present()) out.emplace_back(t.columns[i].name, toSqlValue(v));
        ++i;
    });
    return out;
}

// The values of the present members alone, in column order (the names follow from the mask of
// presentMask), for the statements that bind them by position.
template <class Companion> std::vector<SqlValue> presentValues(const Companion& c) {
    std::vector<SqlValue> out;
    out.reserve(Companion::tableInfo().columns.size());
    c.visit([&](const auto& v) {
        if (v.present()) out.push_back(toSqlValue(v));
    });
    return out;
}

// Bit i set when member i is present (tables have fewer than 64 columns).
template <class Companion> quint64 presentMask(const Companion& c) {
    quint64 mask = 0;
    int i = 0;
    c.visit([&](const auto& v) {
        if (v.present()) mask |= (quint64(1) << i);
        ++i;
    });
    return mask;
}

template <class Companion> QString companionToString(const Companion& c) {
    const auto& t = Companion::tableInfo();
    QString s = QString::fromLatin1(Companion::className) + QLatin1Char('(');
    std::size_t i = 0;
    c.visit([&](const auto& v) {
        if (i) s += QStringLiteral(", ");
        s += t.columns[i].member + QStringLiteral(": ") + valueText(v);
        ++i;
    });
    if constexpr (requires { c.rowid; }) s += QStringLiteral(", rowid: ") + valueText(c.rowid);
    return s + QLatin1Char(')');
}

// The members that fail the integrity check: a null given for a non-nullable column, or
// (inserting) a required column left absent.
template <class Companion>
std::vector<SqlError::InvalidMember> validateCompanion(const Companion& c, bool inserting) {
    const auto& t = Companion::tableInfo();
    std::vector<SqlError::InvalidMember> bad;
    std::size_t i = 0;
    c.visit([&](const auto& v) {
        const ColumnInfo& col = t.columns[i++];
        if (v.present()) {
            if (!col.nullable && v.isNull())
                bad.push_back(
                    {col.member, QStringLiteral("a non-nullable column without a default cannot "
                                                "take null")});
        } else if (inserting && col.requiredAtInsert()) {
            bad.push_back({col.member, QStringLiteral("missing")});
        }
    });
    return bad;
}

// Throws SqlError(invalidData) naming the companion and each failing member.
template <class Companion> void checkIntegrity(const Companion& c, bool inserting) {
    auto bad = validateCompanion(c, inserting);
    if (bad.empty()) return;
    QString msg = QStringLiteral("Invalid data: ") + c.toString() + QStringLiteral(" cannot be ") +
                  (inserting ? QStringLiteral("inserted") : QStringLiteral("written")) +
                  QStringLiteral(" into ") + Companion::tableInfo().name + QStringLiteral(":");
    for (const auto& m : bad)
        msg += QStringLiteral(" ") + m.member + QStringLiteral(": ") + m.reason + QLatin1Char(';');
    throw SqlError(msg, std::move(bad));
}

// Builds a row record from values given in declaration order.
template <class Row> Row mapValues(const std::vector<SqlValue>& values) {
    const auto& t = Row::tableInfo();
    Row r;
    std::size_t i = 0;
    r.visit([&](auto& field) {
        readField(field, values[i], t, t.columns[i]);
        ++i;
    });
    return r;
}

// Builds a row record from a result row keyed by column name ("prefix.name" with a prefix).
template <class Row> Row mapRow(const SqlRow& row, const QString& prefix = {}) {
    const auto& t = Row::tableInfo();
    Row r;
    std::size_t i = 0;
    r.visit([&](auto& field) {
        const ColumnInfo& c = t.columns[i++];
        const QString key = prefix.isEmpty() ? c.name : prefix + QLatin1Char('.') + c.name;
        readField(field, row.value(key), t, c);
    });
    return r;
}

// The table object of a generated table: the description, an optional alias, validation and
// row mapping. Stateless apart from the alias, so copies are cheap.
template <class RowT, class CompanionT> class TableObject {
public:
    using Row = RowT;
    using Companion = CompanionT;

    explicit TableObject(QString alias = {}) : _alias(std::move(alias)) {}

    static const TableInfo& info() { return Companion::tableInfo(); }
    const std::vector<ColumnInfo>& columns() const { return info().columns; }
    QString aliasedName() const { return _alias.isEmpty() ? info().name : _alias; }
    QString actualName() const { return info().name; }
    const QStringList& primaryKey() const { return info().primaryKey; }
    std::vector<SqlError::InvalidMember> validateIntegrity(const Companion& c,
                                                           bool inserting) const {
        return validateCompanion(c, inserting);
    }
    std::vector<SqlError::InvalidMember> validateIntegrity(const Row& r, bool inserting) const {
        return validateCompanion(r.toCompanion(true), inserting);
    }
    Row map(const SqlRow& row, const QString& prefix = {}) const {
        return mapRow<Row>(row, prefix);
    }

private:
    QString _alias;
};

} // namespace kl::sql

// ---- expansion macros used by app_database_tables.h --------------------------------------

#define KL_SQL_T_Int ::kl::sql::IntCol
#define KL_SQL_T_Text ::kl::sql::TextCol
#define KL_SQL_T_Real ::kl::sql::RealCol
#define KL_SQL_T_Bool ::kl::sql::BoolCol
#define KL_SQL_T_DateTime ::kl::sql::DateTimeCol
#define KL_SQL_N_Null true
#define KL_SQL_N_NotNull false

#define KL_SQL_ROW_MEMBER(colname, member, ctype, nul, def, cons, since)                           \
    ::kl::sql::RowField<KL_SQL_T_##ctype, KL_SQL_N_##nul> member{};
#define KL_SQL_COMPANION_MEMBER(colname, member, ctype, nul, def, cons, since)                     \
    ::kl::sql::Value<KL_SQL_T_##ctype::type> member{};
#define KL_SQL_VISIT(colname, member, ...) f(member);
#define KL_SQL_TO_COMPANION(colname, member, ...)                                                  \
    c.member = ::kl::sql::toCompanionValue(member, nullToAbsent);
#define KL_SQL_COLUMN_INFO(colname, member, ctype, nul, def, cons, since)                          \
    ::kl::sql::makeColumn(#colname, #member, KL_SQL_T_##ctype::kind, KL_SQL_N_##nul, def, cons,    \
                          since),

#define KL_SQL_ROWID_Rowid ::kl::sql::Value<qint64> rowid{};
#define KL_SQL_ROWID_NoRowid
#define KL_SQL_HASROWID_Rowid true
#define KL_SQL_HASROWID_NoRowid false
#define KL_SQL_COPYWITH_CopyWith(C)                                                                \
    /* A copy in which `change` replaces the members it sets; all others are kept. */              \
    template <class Change> C copyWith(Change&& change) const {                                    \
        C c = *this;                                                                               \
        change(c);                                                                                 \
        return c;                                                                                  \
    }
#define KL_SQL_COPYWITH_NoCopyWith(C)

// Declares the companion, row record and table object of one table.
#define KL_SQL_DECLARE_TABLE(Declared, Row, sqlName, accessor, COLS, pk, ROWID, COPYWITH, since)   \
    struct Row;                                                                                    \
    struct Declared##Companion {                                                                   \
        COLS(KL_SQL_COMPANION_MEMBER)                                                              \
        KL_SQL_ROWID_##ROWID using RowType = Row;                                                  \
        static constexpr const char* className = #Declared "Companion";                            \
        static const ::kl::sql::TableInfo& tableInfo();                                            \
        template <class F> void visit(F&& f) { COLS(KL_SQL_VISIT) }                                \
        template <class F> void visit(F&& f) const { COLS(KL_SQL_VISIT) }                          \
        ::kl::sql::ColumnValues columnValues() const {                                             \
            return ::kl::sql::companionColumns(*this);                                             \
        }                                                                                          \
        QString toString() const { return ::kl::sql::companionToString(*this); }                   \
        bool operator==(const Declared##Companion&) const = default;                               \
        KL_SQL_COPYWITH_##COPYWITH(Declared##Companion)                                            \
    };                                                                                             \
    struct Row {                                                                                   \
        COLS(KL_SQL_ROW_MEMBER)                                                                    \
        using Companion = Declared##Companion;                                                     \
        static constexpr const char* className = #Row;                                             \
        static const ::kl::sql::TableInfo& tableInfo() { return Companion::tableInfo(); }          \
        template <class F> void visit(F&& f) { COLS(KL_SQL_VISIT) }                                \
        template <class F> void visit(F&& f) const { COLS(KL_SQL_VISIT) }                          \
        bool operator==(const Row&) const = default;                                               \
        QString toString() const { return ::kl::sql::rowToString(*this); }                         \
        nlohmann::ordered_json toJson() const { return ::kl::sql::rowToJson(*this); }              \
        ::kl::sql::ColumnValues toColumns(bool nullToAbsent = true) const {                        \
            return ::kl::sql::rowColumns(*this, nullToAbsent);                                     \
        }                                                                                          \
        /* With nullToAbsent, empty nullable members become absent, else NULL. */                  \
        Companion toCompanion(bool nullToAbsent = true) const {                                    \
            Companion c;                                                                           \
            COLS(KL_SQL_TO_COMPANION)                                                              \
            return c;                                                                              \
        }                                                                                          \
    };                                                                                             \
    inline std::size_t qHash(const Row& r, std::size_t seed = 0) {                                 \
        return ::kl::sql::rowHash(r, seed);                                                        \
    }                                                                                              \
    class Declared##Table : public ::kl::sql::TableObject<Row, Declared##Companion> {              \
    public:                                                                                        \
        using TableObject::TableObject;                                                            \
        Declared##Table createAlias(const QString& alias) const { return Declared##Table(alias); } \
    };

// Defines the description of one table (in one .cpp file).
#define KL_SQL_DEFINE_TABLE(Declared, Row, sqlName, accessor, COLS, pk, ROWID, COPYWITH, since)    \
    const ::kl::sql::TableInfo& Declared##Companion::tableInfo() {                                 \
        static const ::kl::sql::TableInfo t = ::kl::sql::makeTable(                                \
            #sqlName, #Declared, {COLS(KL_SQL_COLUMN_INFO)}, pk, KL_SQL_HASROWID_##ROWID, since);  \
        return t;                                                                                  \
    }

namespace kl::sql {
ColumnInfo makeColumn(const char* name, const char* member, ColumnType type, bool nullable,
                      DefaultSpec def, const char* constraint, int since);
TableInfo makeTable(const char* name, const char* declared, std::vector<ColumnInfo> columns,
                    const char* primaryKey, bool hasRowid, int since);
} // namespace kl::sql
