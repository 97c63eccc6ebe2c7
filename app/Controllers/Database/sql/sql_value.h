#pragma once
// Values that cross the boundary to SQLite: bound parameters, raw result rows and the one
// error type every database operation fails with.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kl::sql {

// One SQLite value: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;
using SqlArgs = std::vector<SqlValue>;

inline bool isNull(const SqlValue& v) {
    return std::holds_alternative<std::monostate>(v);
}
QString toDebugText(const SqlValue& v);

// A REAL read where an integer is wanted: its fraction dropped, as SQLite's own cast does;
// none when it lies outside the 64-bit range or is not a number (its conversion would be
// undefined).
inline std::optional<qint64> integerOfReal(double d) {
    constexpr double limit = 9223372036854775808.0; // 2^63, exact as a double
    if (d >= -limit && d < limit) return qint64(d);
    return std::nullopt;
}

// The result of a query: column names and the rows, each a list of values in column order.
struct SqlResult {
    QStringList columns;
    std::vector<std::vector<SqlValue>> rows;

    int columnIndex(const QString& name) const { return columns.indexOf(name); }
    bool empty() const { return rows.empty(); }
    std::size_t size() const { return rows.size(); }
};

// A view of one row of a result, read by column name.
class SqlRow {
public:
    SqlRow(const SqlResult& result, std::size_t index) : _result(&result), _index(index) {}
    bool has(const QString& name) const { return _result->columnIndex(name) >= 0; }
    // The value of the named column; NULL when the result has no such column.
    const SqlValue& value(const QString& name) const;
    const SqlValue& at(int column) const { return _result->rows[_index][column]; }
    // The value as an integer (a REAL with its fraction dropped); none for NULL, text or a
    // blob. SqlError(mapping) for a REAL that no 64-bit integer holds.
    std::optional<qint64> integer(const QString& name) const;
    std::optional<QString> text(const QString& name) const;

private:
    const SqlResult* _result;
    std::size_t _index;
};

// Every failure of the database layer. `kind` tells the caller what went wrong without parsing
// the message; `sqliteCode` carries SQLite's extended result code where there is one.
class SqlError : public std::exception {
public:
    enum class Kind {
        sqlite,       // a statement failed inside SQLite (constraint, I/O, full disk, ...)
        notADatabase, // the file at the path is not a SQLite database or is damaged
        tooNew,       // the file's schema version is newer than this program understands
        invalidData,  // a companion was refused before any SQL ran (missing or null member)
        mapping,      // a stored row could not be read into its record
        closed,       // the database was closed, or could not be opened this run
        usage,        // the program asked for something the layer does not allow
        other,        // any other exception thrown inside a job (its text kept)
    };

    struct InvalidMember {
        QString member; // member name (localId, not local_id)
        QString reason;
    };

    SqlError(Kind kind, QString message, int sqliteCode = 0)
        : _kind(kind), _message(std::move(message)), _code(sqliteCode),
          _what(_message.toStdString()) {}
    SqlError(QString message, std::vector<InvalidMember> members)
        : _kind(Kind::invalidData), _message(std::move(message)), _members(std::move(members)),
          _what(_message.toStdString()) {}

    Kind kind() const { return _kind; }
    const QString& message() const { return _message; }
    int sqliteCode() const { return _code; }
    int primaryCode() const { return _code & 0xff; }
    const std::vector<InvalidMember>& invalidMembers() const { return _members; }
    const char* what() const noexcept override { return _what.c_str(); }

private:
    Kind _kind;
    QString _message;
    int _code = 0;
    std::vector<InvalidMember> _members;
    std::string _what;
};

} // namespace kl::sql
