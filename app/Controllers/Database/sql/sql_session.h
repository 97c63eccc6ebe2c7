#pragma once
// SqlSession: the statements of one job on the database worker.
//
// A job is a closure that AppDatabase runs on its worker thread (AppDatabase::run,
// AppDatabase::transaction); it gets the session and calls it synchronously:
//
//   db.transaction([=](kl::sql::SqlSession& s) {
//       qint64 id = s.insert(DriftShowsCompanion{.name = "Show", .patchLocalId = patch});
//       s.insert(DriftMutationsCompanion{.entityType = "show", .operation = "create",
//                                        .entityLocalId = id});
//       return id;
//   });
//
// Only jobs may use a session, and only while they run. Statements run one at a time in the
// order given. A session's transaction() nests (SAVEPOINT inside an open transaction); an
// exception leaving the closure rolls back that level and propagates.
//
// Change notification: every typed write declares its table; custom statements declare what
// they change through `updates` (or markUpdated). When the outermost transaction commits
// (or, outside a transaction, when the statement completes) the declared tables, widened by
// the foreign-key cascades that reach from deleted rows, wake the watch streams that read
// them. A rolled-back level declares nothing.

#include "Controllers/Database/sql/sql_value.h"
#include "Controllers/Database/sql/table_info.h"
#include "Controllers/Database/sql/table_records.h"

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

struct sqlite3_stmt;

namespace kl::sql {

class Connection;

enum class UpdateKind { insert, update, remove };
struct TableUpdate {
    QString table;
    UpdateKind kind = UpdateKind::update;
};
using TableUpdates = std::vector<TableUpdate>;

// A condition over the columns of one table. Column names are checked against the table's
// description before any SQL runs; values are always bound, never pasted.
class Where {
public:
    Where() = default;
    static Where eq(const QString& column, SqlValue value);
    static Where notEq(const QString& column, SqlValue value);
    static Where isNull(const QString& column);
    static Where isNotNull(const QString& column);
    // column IN (...). An empty list matches nothing.
    static Where in(const QString& column, const std::vector<qint64>& values);
    static Where in(const QString& column, const std::vector<QString>& values);
    // column IN (SELECT selected FROM table WHERE inner): one statement where a list of keys
    // would take a round of its own. `selected` and inner's columns are checked against
    // `table` here. A watch over it wakes for the outer table's changes only: it is for reads.
    static Where inSelect(const QString& column, const TableInfo& table, const QString& selected,
                          const Where& inner);

    Where operator&&(const Where& other) const;
    Where operator||(const Where& other) const;

    bool empty() const { return _sql.isEmpty(); }
    const QString& sql() const { return _sql; }
    const SqlArgs& args() const { return _args; }
    const QStringList& columns() const { return _columns; }

private:
    QString _sql;
    SqlArgs _args;
    QStringList _columns;
};

struct OrderBy {
    QString column;
    bool descending = false;
};

enum class InsertMode { insert, insertOrIgnore, insertOrReplace };

// One row of a table as SQLite steps it, each column (by its index in the table's description)
// read in place: no list of values and no date-time object is made for it. Each reading is the
// one a typed read gives for the column's type, with the same SqlError(mapping) for a value
// that cannot be read as it or a NULL in a column that may not hold one. Valid only inside the
// call it is handed to.
class RawRow {
public:
    qint64 integer(int column) const;
    std::optional<qint64> optionalInteger(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    // A date-time column as the milliseconds since the epoch of its instant (the stored whole
    // seconds), none for NULL: what reading it as a local date-time and taking its instant
    // gives, without asking the calendar for the local offset.
    std::optional<qint64> optionalEpochMSecs(int column) const;

private:
    friend class SqlSession;
    RawRow(sqlite3_stmt* stmt, const TableInfo& table);
    SqlValue value(int column) const;
    [[noreturn]] void throwNull(int column) const;

    sqlite3_stmt* _stmt;
    const TableInfo& _t;
    // The text each column held in the row before, as read and as made: a column that repeats
    // (a creator, a type) makes one string for a long read, not one for every row.
    mutable std::vector<QByteArray> _lastBytes;
    mutable std::vector<std::optional<QString>> _lastText;
};

class SqlSession {
public:
    explicit SqlSession(Connection& connection) : _c(connection) {}
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // ---- custom statements ----
    SqlResult select(const QString& sql, const SqlArgs& args = {});
    // Runs a statement that changes data; yields the number of rows changed.
    qint64 execute(const QString& sql, const SqlArgs& args = {}, const TableUpdates& updates = {});
    void markUpdated(const TableUpdates& updates);
    qint64 lastInsertRowId() const;
    bool inTransaction() const;

    // ---- typed statements over a generated table ----
    template <class Table>
    std::vector<typename Table::Row> select(const Where& where = {},
                                            const std::vector<OrderBy>& orderBy = {},
                                            std::optional<qint64> limit = {}) {
        return selectMapped<Table>(where, orderBy, limit,
                                   [](typename Table::Row&& r) { return std::move(r); });
    }
    // The same, each row record handed to `map` as it is stepped and its answer kept: a long
    // read into other types holds no list of row records besides.
    template <class Table, class F>
    auto selectMapped(const Where& where, const std::vector<OrderBy>& orderBy,
                      std::optional<qint64> limit, F map) {
        using Row = typename Table::Row;
        std::vector<std::invoke_result_t<F&, Row&&>> out;
        selectEach(Table::info(), where, orderBy, limit,
                   [&](const std::vector<SqlValue>& r) { out.push_back(map(mapValues<Row>(r))); });
        return out;
    }
    // Rows of one table reached through a statement of the caller's own, each handed to `map`
    // as it is stepped: "SELECT" and the table's columns under `alias`, then `from` (a FROM
    // clause with its joins and conditions, fixed text of the caller's; every value in it is
    // a parameter bound from `args`). For a read whose IN (SELECT ...) form would make SQLite
    // build and probe a temporary index first.
    template <class Table, class F>
    auto selectFrom(const QString& alias, const QString& from, const SqlArgs& args, F map) {
        using Row = typename Table::Row;
        std::vector<std::invoke_result_t<F&, Row&&>> out;
        selectEachFrom(Table::info(), alias, from, args, [&](const std::vector<SqlValue>& r) {
            out.push_back(map(mapValues<Row>(r)));
        });
        return out;
    }
    // Rows of one table, each handed to `each` as a RawRow as it is stepped, the columns in the
    // order of the table's description: for a long read whose rows go straight into records
    // of the caller's own.
    template <class F> void selectRaw(const TableInfo& t, const Where& where, F&& each) {
        selectEachRaw(t, QString(), QString(), where.args(), &where,
                      [&](const RawRow& r) { each(r); });
    }
    // The same through a statement of the caller's own, as selectFrom takes it.
    template <class F>
    void selectRawFrom(const TableInfo& t, const QString& alias, const QString& from,
                       const SqlArgs& args, F&& each) {
        selectEachRaw(t, alias, from, args, nullptr, [&](const RawRow& r) { each(r); });
    }
    // At most one row; more than one fails with SqlError(usage).
    template <class Table> std::optional<typename Table::Row> selectSingle(const Where& where) {
        auto rows = select<Table>(where, {}, 2);
        if (rows.size() > 1) throwTooManyRows(Table::info());
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
    // Inserts the present members; yields the new row's rowid (0 when an insert-or-ignore
    // dropped the row). Refused before any SQL when a required member is missing.
    template <class Companion>
    qint64 insert(const Companion& c, InsertMode mode = InsertMode::insert) {
        checkIntegrity(c, true);
        return insertCompanion(c, mode, false);
    }
    // Insert that turns into an update of the present members when the primary key exists.
    template <class Companion> qint64 insertOnConflictUpdate(const Companion& c) {
        checkIntegrity(c, true);
        return insertCompanion(c, InsertMode::insert, true);
    }
    // Writes the present members into every row matching `where`; yields the count.
    template <class Companion> qint64 update(const Companion& c, const Where& where) {
        checkIntegrity(c, false);
        return updateValues(Companion::tableInfo(), c.columnValues(), where);
    }
    template <class Table> qint64 deleteWhere(const Where& where) {
        return deleteValues(Table::info(), where);
    }
    template <class Table> qint64 deleteAll() { return deleteValues(Table::info(), Where()); }

    // Runs `f` as one transaction (SAVEPOINT when one is already open). Yields what `f`
    // yields; an exception rolls this level back and propagates.
    template <class F> auto transaction(F&& f) -> std::invoke_result_t<F&, SqlSession&> {
        using R = std::invoke_result_t<F&, SqlSession&>;
        begin();
        try {
            if constexpr (std::is_void_v<R>) {
                f(*this);
                commit();
            } else {
                R r = f(*this);
                commit();
                return r;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    // Steps the statement, handing each row's values (in column order) to `take`.
    void selectEach(const TableInfo& t, const Where& where, const std::vector<OrderBy>& orderBy,
                    std::optional<qint64> limit,
                    const std::function<void(const std::vector<SqlValue>&)>& take);
    void selectEachFrom(const TableInfo& t, const QString& alias, const QString& from,
                        const SqlArgs& args,
                        const std::function<void(const std::vector<SqlValue>&)>& take);
    // Either `where` over the table, or `from` with its alias.
    void selectEachRaw(const TableInfo& t, const QString& alias, const QString& from,
                       const SqlArgs& args, const Where* where,
                       const std::function<void(const RawRow&)>& take);
    // Binds the present members of one companion (`row`), in column order from parameter 1;
    // the member bound at `keyPosition` (from 0) gives `key` its integer.
    using MemberBinder = void (*)(SqlSession& s, sqlite3_stmt* stmt, const void* row,
                                  const QString& sql, int keyPosition, std::optional<qint64>& key);
    // The typed insert of the members set in mask, bound by `bind` straight from the row: a
    // batch of rows builds no list of values for each.
    qint64 insertBound(const TableInfo& t, quint64 mask, InsertMode mode, bool upsert,
                       const void* row, MemberBinder bind);
    template <class Companion>
    qint64 insertCompanion(const Companion& c, InsertMode mode, bool upsert) {
        return insertBound(
            Companion::tableInfo(), presentMask(c), mode, upsert, &c,
            [](SqlSession& s, sqlite3_stmt* stmt, const void* row, const QString& sql,
               int keyPosition, std::optional<qint64>& key) {
                const auto& c = *static_cast<const Companion*>(row);
                qsizetype textUnits = 0;
                c.visit([&](const auto& v) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Value<QString>>)
                        textUnits += v.value().size();
                });
                s.startTexts(textUnits);
                int position = 0;
                c.visit([&](const auto& v) {
                    if (!v.present()) return;
                    if (position == keyPosition) {
                        const SqlValue k = toSqlValue(v);
                        if (const auto* id = std::get_if<qint64>(&k)) key = *id;
                    }
                    s.bindMember(stmt, ++position, v, sql);
                });
            });
    }
    // One member's value as toSqlValue gives it, bound at `index`. A text goes in as UTF-8,
    // the database's own encoding, written into the session's text buffer, which SQLite reads
    // in place until the step (every parameter is bound again before the next).
    template <class T>
    void bindMember(sqlite3_stmt* stmt, int index, const Value<T>& v, const QString& sql) {
        if (!v.hasValue()) return bindNull(stmt, index, sql);
        if constexpr (std::is_same_v<T, qint64>)
            bindInteger(stmt, index, v.value(), sql);
        else if constexpr (std::is_same_v<T, bool>)
            bindInteger(stmt, index, v.value() ? 1 : 0, sql);
        else if constexpr (std::is_same_v<T, double>)
            bindReal(stmt, index, v.value(), sql);
        else if constexpr (std::is_same_v<T, QString>)
            bindText(stmt, index, v.value(), sql);
        else if constexpr (std::is_same_v<T, QDateTime>) {
            if (!v.value().isValid()) return bindNull(stmt, index, sql);
            bindInteger(stmt, index, epochMSecs(v.value()) / 1000, sql);
        } else
            static_assert(!sizeof(T), "a companion member of a type with no binding");
    }
    void bindNull(sqlite3_stmt* stmt, int index, const QString& sql);
    void bindInteger(sqlite3_stmt* stmt, int index, qint64 v, const QString& sql);
    void bindReal(sqlite3_stmt* stmt, int index, double v, const QString& sql);
    void bindText(sqlite3_stmt* stmt, int index, const QString& v, const QString& sql);
    // Makes room in the text buffer for the UTF-8 of texts of `units` UTF-16 units in all,
    // before the first of them is bound (a text bound earlier must not move).
    void startTexts(qsizetype units);
    qint64 updateValues(const TableInfo& t, const ColumnValues& values, const Where& where);
    qint64 deleteValues(const TableInfo& t, const Where& where);
    [[noreturn]] static void throwTooManyRows(const TableInfo& t);
    void begin();
    void commit();
    void rollback();

    Connection& _c;
    // The UTF-8 of the texts bound by the typed insert running now, and how much of it is in
    // use; kept from row to row, so a batch does not allocate it for each.
    std::vector<char> _texts;
    std::size_t _textsUsed = 0;
};

} // namespace kl::sql
