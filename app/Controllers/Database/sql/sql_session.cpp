#include "Controllers/Database/sql/sql_session.h"

#include "Controllers/Database/sql/connection.h"

#include <QStringEncoder>
#include <bit>
#include <cstring>
#include <sqlite3.h>

namespace kl::sql {

// ---- Where ---------------------------------------------------------------------------------

namespace {
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

Where Where::eq(const QString& column, SqlValue value) {
    Where w;
    if (::kl::sql::isNull(value)) return isNull(column);
    w._sql = quoted(column) + QStringLiteral(" = ?");
    w._args.push_back(std::move(value));
    w._columns << column;
    return w;
}

Where Where::notEq(const QString& column, SqlValue value) {
    Where w;
    if (::kl::sql::isNull(value)) return isNotNull(column);
    w._sql = quoted(column) + QStringLiteral(" <> ?");
    w._args.push_back(std::move(value));
    w._columns << column;
    return w;
}

Where Where::isNull(const QString& column) {
    Where w;
    w._sql = quoted(column) + QStringLiteral(" IS NULL");
    w._columns << column;
    return w;
}

Where Where::isNotNull(const QString& column) {
    Where w;
    w._sql = quoted(column) + QStringLiteral(" IS NOT NULL");
    w._columns << column;
    return w;
}

namespace {
// `column IN (?, ?, ...)` with one bound value per element; "0" (matches nothing) when empty.
template <class T>
void inList(QString& sql, SqlArgs& args, const QString& column, const std::vector<T>& values) {
    if (values.empty()) {
        sql = QStringLiteral("0");
        return;
    }
    QString marks;
    marks.reserve(int(values.size()) * 3);
    for (std::size_t i = 0; i < values.size(); ++i) {
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        args.push_back(values[i]);
    }
    sql = quoted(column) + QStringLiteral(" IN (") + marks + QLatin1Char(')');
}
} // namespace

Where Where::in(const QString& column, const std::vector<qint64>& values) {
    Where w;
    w._columns << column;
    inList(w._sql, w._args, column, values);
    return w;
}

Where Where::in(const QString& column, const std::vector<QString>& values) {
    Where w;
    w._columns << column;
    inList(w._sql, w._args, column, values);
    return w;
}

Where Where::inSelect(const QString& column, const TableInfo& table, const QString& selected,
                      const Where& inner) {
    QStringList used = inner.columns();
    used << selected;
    for (const auto& c : used)
        if (table.columnIndex(c) < 0)
            throw SqlError(SqlError::Kind::usage,
                           QStringLiteral("Table %1 has no column %2").arg(table.name, c));
    Where w;
    w._columns << column;
    w._sql = quoted(column) + QStringLiteral(" IN (SELECT ") + quoted(selected) +
             QStringLiteral(" FROM ") + quoted(table.name);
    if (!inner.empty()) w._sql += QStringLiteral(" WHERE ") + inner._sql;
    w._sql += QLatin1Char(')');
    w._args = inner._args;
    return w;
}

Where Where::operator&&(const Where& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    Where w;
    w._sql = QLatin1Char('(') + _sql + QStringLiteral(") AND (") + o._sql + QLatin1Char(')');
    w._args = _args;
    w._args.insert(w._args.end(), o._args.begin(), o._args.end());
    w._columns = _columns + o._columns;
    return w;
}

Where Where::operator||(const Where& o) const {
    if (empty() || o.empty()) return Where();
    Where w;
    w._sql = QLatin1Char('(') + _sql + QStringLiteral(") OR (") + o._sql + QLatin1Char(')');
    w._args = _args;
    w._args.insert(w._args.end(), o._args.begin(), o._args.end());
    w._columns = _columns + o._columns;
    return w;
}

// ---- statement helpers ---------------------------------------------------------------------

namespace {

// Resets a cached statement when it goes out of use, so it holds no lock.
struct StmtUse {
    sqlite3_stmt* stmt;
    ~StmtUse() { sqlite3_reset(stmt); }
};

// SQLite copies the caller's text and bytes: a custom statement's arguments may go before the
// statement is reset.
void bindValue(Connection& c, sqlite3_stmt* stmt, int index, const SqlValue& v,
               const QString& sql) {
    int rc = SQLITE_OK;
    if (const auto* i = std::get_if<qint64>(&v)) {
        rc = sqlite3_bind_int64(stmt, index, *i);
    } else if (const auto* d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(stmt, index, *d);
    } else if (const auto* s = std::get_if<QString>(&v)) {
        rc = sqlite3_bind_text16(stmt, index, s->utf16(), int(s->size() * 2), SQLITE_TRANSIENT);
    } else if (const auto* b = std::get_if<QByteArray>(&v)) {
        rc = sqlite3_bind_blob(stmt, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_null(stmt, index);
    }
    if (rc != SQLITE_OK) c.throwSqlite(rc, sql);
}

void bindAll(Connection& c, sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != int(args.size()))
        throw SqlError(SqlError::Kind::usage,
                       QStringLiteral("Statement takes %1 parameters, %2 given [%3]")
                           .arg(expected)
                           .arg(args.size())
                           .arg(sql));
    for (std::size_t i = 0; i < args.size(); ++i)
        bindValue(c, stmt, int(i) + 1, args[i], sql);
}

// The value of column i, whose type the caller has asked for already.
SqlValue columnValueOf(sqlite3_stmt* stmt, int i, int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QByteArray(data, sqlite3_column_bytes(stmt, i));
    }
    default:
        return std::monostate{};
    }
}

SqlValue columnValue(sqlite3_stmt* stmt, int i) {
    return columnValueOf(stmt, i, sqlite3_column_type(stmt, i));
}

// Steps the statement to its end, reading n columns of every row.
std::vector<std::vector<SqlValue>> stepRows(Connection& c, sqlite3_stmt* stmt, int n,
                                            const QString& sql) {
    std::vector<std::vector<SqlValue>> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) c.throwSqlite(rc, sql);
        std::vector<SqlValue> row;
        row.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i)
            row.push_back(columnValue(stmt, i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same, handing each row to `take` in one buffer that the next row overwrites.
void stepEach(Connection& c, sqlite3_stmt* stmt, int n, const QString& sql,
              const std::function<void(const std::vector<SqlValue>&)>& take) {
    std::vector<SqlValue> row(static_cast<std::size_t>(n));
    // A text equal to the one the column held in the row before stays that text: a long read
    // of a column that repeats (a type, a creator) makes one string, not one for every row.
    std::vector<QByteArray> lastText(static_cast<std::size_t>(n));
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) c.throwSqlite(rc, sql);
        for (int i = 0; i < n; ++i) {
            SqlValue& v = row[std::size_t(i)];
            if (const int type = sqlite3_column_type(stmt, i); type != SQLITE_TEXT) {
                v = columnValueOf(stmt, i, type);
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            const int bytes = sqlite3_column_bytes(stmt, i);
            QByteArray& last = lastText[std::size_t(i)];
            if (std::holds_alternative<QString>(v) && last.size() == bytes &&
                std::memcmp(last.constData(), text, std::size_t(bytes)) == 0)
                continue;
            v = QString::fromUtf8(text, bytes);
            last.resize(bytes);
            std::memcpy(last.data(), text, std::size_t(bytes));
        }
        take(row);
    }
}

void checkColumns(const TableInfo& t, const QStringList& columns) {
    for (const auto& c : columns)
        if (t.columnIndex(c) < 0)
            throw SqlError(SqlError::Kind::usage,
                           QStringLiteral("Table %1 has no column %2").arg(t.name, c));
}

} // namespace

// ---- custom statements ---------------------------------------------------------------------

static void checkTransactionAlive(Connection& c) {
    // SQLite rolls a whole transaction back on some errors (full disk, I/O); statements that
    // followed would otherwise run outside it and commit on their own.
    if (c.transactionDepth() > 0 && sqlite3_get_autocommit(c.handle()))
        throw SqlError(SqlError::Kind::sqlite,
                       QStringLiteral("The transaction was rolled back after an earlier error"));
}

SqlResult SqlSession::select(const QString& sql, const SqlArgs& args) {
    checkTransactionAlive(_c);
    sqlite3_stmt* stmt = _c.prepare(sql);
    StmtUse use{stmt};
    bindAll(_c, stmt, args, sql);
    SqlResult result;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i)
        result.columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
    result.rows = stepRows(_c, stmt, n, sql);
    return result;
}

qint64 SqlSession::execute(const QString& sql, const SqlArgs& args, const TableUpdates& updates) {
    checkTransactionAlive(_c);
    sqlite3_stmt* stmt = _c.prepare(sql);
    StmtUse use{stmt};
    bindAll(_c, stmt, args, sql);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) _c.throwSqlite(rc, sql);
    }
    const qint64 changes = sqlite3_changes64(_c.handle());
    _c.declare(updates);
    return changes;
}

void SqlSession::markUpdated(const TableUpdates& updates) {
    _c.declare(updates);
}

qint64 SqlSession::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(_c.handle());
}

bool SqlSession::inTransaction() const {
    return _c.transactionDepth() > 0;
}

// ---- typed statements ----------------------------------------------------------------------

namespace {
// "SELECT" and every column of the table in its description's order, each behind `alias`
// when one is given.
QString selectList(const TableInfo& t, const QString& alias) {
    QString sql = QStringLiteral("SELECT ");
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i) sql += QStringLiteral(", ");
        if (!alias.isEmpty()) sql += quoted(alias) + QLatin1Char('.');
        sql += quoted(t.columns[i].name);
    }
    return sql;
}
} // namespace

void SqlSession::selectEach(const TableInfo& t, const Where& where,
                            const std::vector<OrderBy>& orderBy, std::optional<qint64> limit,
                            const std::function<void(const std::vector<SqlValue>&)>& take) {
    checkColumns(t, where.columns());
    QString sql = selectList(t, QString()) + QStringLiteral(" FROM ") + quoted(t.name);
    if (!where.empty()) sql += QStringLiteral(" WHERE ") + where.sql();
    if (!orderBy.empty()) {
        sql += QStringLiteral(" ORDER BY ");
        for (std::size_t i = 0; i < orderBy.size(); ++i) {
            checkColumns(t, {orderBy[i].column});
            if (i) sql += QStringLiteral(", ");
            sql += quoted(orderBy[i].column) +
                   (orderBy[i].descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        }
    }
    if (limit) sql += QStringLiteral(" LIMIT ") + QString::number(*limit);

    checkTransactionAlive(_c);
    sqlite3_stmt* stmt = _c.prepare(sql);
    StmtUse use{stmt};
    bindAll(_c, stmt, where.args(), sql);
    stepEach(_c, stmt, int(t.columns.size()), sql, take);
}

void SqlSession::selectEachFrom(const TableInfo& t, const QString& alias, const QString& from,
                                const SqlArgs& args,
                                const std::function<void(const std::vector<SqlValue>&)>& take) {
    const QString sql = selectList(t, alias) + QLatin1Char(' ') + from;
    checkTransactionAlive(_c);
    sqlite3_stmt* stmt = _c.prepare(sql);
    StmtUse use{stmt};
    bindAll(_c, stmt, args, sql);
    stepEach(_c, stmt, int(t.columns.size()), sql, take);
}

void SqlSession::selectEachRaw(const TableInfo& t, const QString& alias, const QString& from,
                               const SqlArgs& args, const Where* where,
                               const std::function<void(const RawRow&)>& take) {
    if (where) checkColumns(t, where->columns());
    QString sql = selectList(t, alias);
    if (where) {
        sql += QStringLiteral(" FROM ") + quoted(t.name);
        if (!where->empty()) sql += QStringLiteral(" WHERE ") + where->sql();
    } else {
        sql += QLatin1Char(' ') + from;
    }
    checkTransactionAlive(_c);
    sqlite3_stmt* stmt = _c.prepare(sql);
    StmtUse use{stmt};
    bindAll(_c, stmt, args, sql);
    const RawRow row(stmt, t);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) _c.throwSqlite(rc, sql);
        take(row);
    }
}

// ---- raw rows ------------------------------------------------------------------------------

RawRow::RawRow(sqlite3_stmt* stmt, const TableInfo& table)
    : _stmt(stmt), _t(table), _lastBytes(table.columns.size()), _lastText(table.columns.size()) {}

SqlValue RawRow::value(int column) const {
    return columnValue(_stmt, column);
}

void RawRow::throwNull(int column) const {
    throwNullInNonNullable(_t.name, _t.columns[std::size_t(column)]);
}

std::optional<qint64> RawRow::optionalInteger(int column) const {
    switch (sqlite3_column_type(_stmt, column)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(_stmt, column));
    default:
        return readInteger(value(column), _t.columns[std::size_t(column)]);
    }
}

qint64 RawRow::integer(int column) const {
    const auto v = optionalInteger(column);
    if (!v) throwNull(column);
    return *v;
}

std::optional<QString> RawRow::optionalText(int column) const {
    const int type = sqlite3_column_type(_stmt, column);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_TEXT) return readText(value(column), _t.columns[std::size_t(column)]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    const int bytes = sqlite3_column_bytes(_stmt, column);
    QByteArray& last = _lastBytes[std::size_t(column)];
    std::optional<QString>& made = _lastText[std::size_t(column)];
    if (made && last.size() == bytes &&
        std::memcmp(last.constData(), text, std::size_t(bytes)) == 0)
        return made;
    made = QString::fromUtf8(text, bytes);
    last.resize(bytes);
    std::memcpy(last.data(), text, std::size_t(bytes));
    return made;
}

QString RawRow::text(int column) const {
    auto v = optionalText(column);
    if (!v) throwNull(column);
    return std::move(*v);
}

std::optional<qint64> RawRow::optionalEpochMSecs(int column) const {
    const int type = sqlite3_column_type(_stmt, column);
    if (type == SQLITE_NULL) return std::nullopt;
    // Within about 285,000 years of the epoch a stored second is always a date-time, and the
    // instant of its local date-time is the second itself; anything else (a REAL, a text, the
    // far range) is read as a typed read reads it, with its errors.
    constexpr qint64 kPlainSeconds = 9'000'000'000'000;
    if (type == SQLITE_INTEGER) {
        const qint64 s = sqlite3_column_int64(_stmt, column);
        if (s >= -kPlainSeconds && s <= kPlainSeconds) return s * 1000;
    }
    return epochMSecs(readDateTime(value(column), _t.columns[std::size_t(column)]));
}

qint64 SqlSession::insertBound(const TableInfo& t, quint64 mask, InsertMode mode, bool upsert,
                               const void* row, MemberBinder bind) {
    checkTransactionAlive(_c);
    const quint64 key = mask | (quint64(mode) << 60) | (quint64(upsert) << 63);
    Connection::InsertStatement* cached = _c.cachedInsertStatement({&t, key});
    Connection::InsertStatement& entry = cached ? *cached : _c.insertStatement({&t, key}, [&] {
        Connection::InsertStatement e;
        QString sql = mode == InsertMode::insertOrIgnore ? QStringLiteral("INSERT OR IGNORE INTO ")
                      : mode == InsertMode::insertOrReplace
                          ? QStringLiteral("INSERT OR REPLACE INTO ")
                          : QStringLiteral("INSERT INTO ");
        sql += quoted(t.name);
        if (mask == 0) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList cols, marks, sets;
            int position = 0;
            for (std::size_t i = 0; i < t.columns.size() && i < 64; ++i) {
                if (!(mask & (quint64(1) << i))) continue;
                const QString& name = t.columns[i].name;
                cols << quoted(name);
                marks << QStringLiteral("?");
                if (!t.primaryKey.contains(name))
                    sets << quoted(name) + QStringLiteral(" = excluded.") + quoted(name);
                else if (t.primaryKey.size() == 1)
                    e.keyValue = position;
                ++position;
            }
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
            if (upsert) {
                QStringList keys;
                for (const auto& k : t.primaryKey)
                    keys << quoted(k);
                sql += QStringLiteral(" ON CONFLICT(") + keys.join(QStringLiteral(", ")) +
                       QStringLiteral(") DO ");
                sql += sets.isEmpty()
                           ? QStringLiteral("NOTHING")
                           : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
            }
        }
        e.sql = std::move(sql);
        return e;
    });
    sqlite3_stmt* stmt = entry.stmt;
    StmtUse use{stmt};
    const int given = std::popcount(mask);
    if (entry.parameters != given)
        throw SqlError(SqlError::Kind::usage,
                       QStringLiteral("Statement takes %1 parameters, %2 given [%3]")
                           .arg(entry.parameters)
                           .arg(given)
                           .arg(entry.sql));
    // Every parameter is bound afresh before each step, so the statement never reads a value
    // of an earlier row.
    std::optional<qint64> rowKey;
    bind(*this, stmt, row, entry.sql, upsert ? entry.keyValue : -1, rowKey);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) _c.throwSqlite(rc, entry.sql);
    const qint64 changes = sqlite3_changes64(_c.handle());
    if (changes == 0) return 0;

    // Declared kind by kind: a batch of rows builds no list of updates per row.
    _c.declare(t.name, UpdateKind::insert);
    if (upsert)
        _c.declare(t.name, UpdateKind::update);
    else if (mode == InsertMode::insertOrReplace)
        _c.declare(t.name, UpdateKind::remove);

    if (rowKey) return *rowKey;
    return sqlite3_last_insert_rowid(_c.handle());
}

void SqlSession::bindNull(sqlite3_stmt* stmt, int index, const QString& sql) {
    if (const int rc = sqlite3_bind_null(stmt, index); rc != SQLITE_OK) _c.throwSqlite(rc, sql);
}

void SqlSession::bindInteger(sqlite3_stmt* stmt, int index, qint64 v, const QString& sql) {
    if (const int rc = sqlite3_bind_int64(stmt, index, v); rc != SQLITE_OK) _c.throwSqlite(rc, sql);
}

void SqlSession::bindReal(sqlite3_stmt* stmt, int index, double v, const QString& sql) {
    if (const int rc = sqlite3_bind_double(stmt, index, v); rc != SQLITE_OK)
        _c.throwSqlite(rc, sql);
}

void SqlSession::bindText(sqlite3_stmt* stmt, int index, const QString& v, const QString& sql) {
    // UTF-8 made here, by Qt's encoder, into room set aside by startTexts: SQLite takes it as
    // it is, where a UTF-16 text would be copied and converted into a fresh allocation of its
    // own at every bind.
    char* const out = _texts.data() + _textsUsed;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* const end = utf8.appendToBuffer(out, v);
    _textsUsed = std::size_t(end - _texts.data());
    if (const int rc = sqlite3_bind_text(stmt, index, out, int(end - out), SQLITE_STATIC);
        rc != SQLITE_OK)
        _c.throwSqlite(rc, sql);
}

void SqlSession::startTexts(qsizetype units) {
    // At most three bytes of UTF-8 for each UTF-16 unit; one more, so that the room is never
    // empty (an empty text must be bound as a text, never as a null pointer).
    const std::size_t need = std::size_t(units) * 3 + 1;
    _textsUsed = 0;
    // A few rows of long texts should not leave their room held for as long as the session.
    constexpr std::size_t kKept = std::size_t(1) << 20;
    if (_texts.size() > kKept && need <= kKept) std::vector<char>(need).swap(_texts);
    if (_texts.size() < need) _texts.resize(need);
}

qint64 SqlSession::updateValues(const TableInfo& t, const ColumnValues& values,
                                const Where& where) {
    checkColumns(t, where.columns());
    if (values.empty()) return 0;
    QStringList sets;
    SqlArgs args;
    for (const auto& [name, v] : values) {
        sets << quoted(name) + QStringLiteral(" = ?");
        args.push_back(v);
    }
    QString sql = QStringLiteral("UPDATE ") + quoted(t.name) + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", "));
    if (!where.empty()) sql += QStringLiteral(" WHERE ") + where.sql();
    args.insert(args.end(), where.args().begin(), where.args().end());
    const qint64 n = execute(sql, args);
    if (n > 0) _c.declare({{t.name, UpdateKind::update}});
    return n;
}

qint64 SqlSession::deleteValues(const TableInfo& t, const Where& where) {
    checkColumns(t, where.columns());
    QString sql = QStringLiteral("DELETE FROM ") + quoted(t.name);
    if (!where.empty()) sql += QStringLiteral(" WHERE ") + where.sql();
    const qint64 n = execute(sql, where.args());
    if (n > 0) _c.declare({{t.name, UpdateKind::remove}});
    return n;
}

void SqlSession::throwTooManyRows(const TableInfo& t) {
    throw SqlError(SqlError::Kind::usage,
                   QStringLiteral("Expected at most one row of %1, found more").arg(t.name));
}

// ---- transactions --------------------------------------------------------------------------

void SqlSession::begin() {
    const int depth = _c.transactionDepth();
    if (depth == 0) {
        forgetLocalOffsets();
        execute(QStringLiteral("BEGIN"));
    } else
        execute(QStringLiteral("SAVEPOINT kl_sp_%1").arg(depth));
    _c.pushTransactionLevel();
}

void SqlSession::commit() {
    const int depth = _c.transactionDepth();
    if (depth == 1) {
        checkTransactionAlive(_c);
        sqlite3_stmt* stmt = _c.prepare(QStringLiteral("COMMIT"));
        StmtUse use{stmt};
        const int rc = sqlite3_step(stmt);
        // On failure the level stays open; the caller's rollback() ends it.
        if (rc != SQLITE_DONE) _c.throwSqlite(rc, QStringLiteral("COMMIT"));
    } else {
        execute(QStringLiteral("RELEASE kl_sp_%1").arg(depth - 1));
    }
    _c.popTransactionLevel(true);
}

void SqlSession::rollback() {
    const int depth = _c.transactionDepth();
    if (depth == 0) return;
    sqlite3* db = _c.handle();
    if (db && !sqlite3_get_autocommit(db)) {
        const QByteArray sql =
            depth == 1
                ? QByteArray("ROLLBACK")
                : QStringLiteral("ROLLBACK TO kl_sp_%1; RELEASE kl_sp_%1").arg(depth - 1).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    _c.popTransactionLevel(false);
}

} // namespace kl::sql
