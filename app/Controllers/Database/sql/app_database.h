#pragma once
// AppDatabase: the local database file "kelvora.db" and its one connection (with a second,
// read-only one that a job may ask to read beside it: readBeside).
//
// The connection lives on a worker thread of its own; every statement is a request to it and
// the caller gets the answer as a QFuture (continue on your own thread through a FutureGuard:
// _guard.on(future).then(...) / .onFailed(...); never block the UI thread on it). The file
// opens on the first request: set-up pragmas, then creation of the schema (version 9) or the
// upgrade steps, all before that first request runs.
//
//   // One job, statements in order, autocommit each:
//   QFuture<std::vector<DriftShow>> f = db.run([](SqlSession& s) {
//       return s.select<DriftShowsTable>(Where::eq("patch_local_id", 3));
//   });
//   // One transaction (nothing else can run inside it; nested calls use SAVEPOINT):
//   QFuture<qint64> id = db.transaction([](SqlSession& s) { ...; return s.insert(c); });
//   // A live query:
//   auto sub = db.watchSelect<DriftShowsTable>(Where::eq("local_id", 7)).listen(...);
//
// Jobs run on the worker; they must not wait for other futures of the database except those
// returned by calls made from inside the job: a run()/transaction() called on the worker
// thread runs at once, nested in the running job, and returns a finished future.
//
// Errors: every failure is a kl::sql::SqlError (see sql_value.h) carried by the future.
// A file that is not a SQLite database, or whose schema version is newer than 9, is refused
// (kind notADatabase / tooNew) and left untouched; every later request fails the same way.
// So is a folder for the file that is missing and cannot be made (kind usage).

#include "Controllers/Database/sql/app_database_tables.h"
#include "Controllers/Database/sql/connection.h"
#include "Controllers/Database/sql/sql_session.h"
#include "Controllers/Database/sql/watch_stream.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <memory>
#include <type_traits>
#include <vector>

namespace kl {

using sql::OrderBy;
using sql::SqlError;
using sql::SqlSession;
using sql::Where;

struct DatabaseOptions {
    // The database file; empty: "kelvora.db" in the user's documents folder.
    QString path;
};

// One entry of the schema, in creation order: the 22 tables, then the 35 indexes.
struct SchemaEntity {
    enum class Kind { table, index };
    Kind kind = Kind::table;
    QString accessor;  // driftShows, idxShowsPatch
    QString name;      // drift_shows, idx_shows_patch
    QString onTable;   // the table an index is on (the table's own name for a table)
    QString statement; // CREATE INDEX text; for a table its CREATE TABLE text
    const sql::TableInfo* table = nullptr;
};

class AppDatabase {
public:
    static constexpr int schemaVersion = 9;
    static constexpr const char* fileName = "kelvora.db";

    // Touches neither the file nor SQLite: the connection opens on the first request.
    explicit AppDatabase(DatabaseOptions options = {});
    ~AppDatabase(); // closes the connection (waits for queued requests)
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // "kelvora.db" in the user's documents folder. Only the path: the folder is made (for
    // the owner alone) when the file first opens, should it not exist yet.
    static QString defaultPath();
    const QString& path() const;

    static const std::vector<SchemaEntity>& allSchemaEntities();
    static const std::vector<const sql::TableInfo*>& allTables();
    static const sql::TableInfo* tableNamed(const QString& sqlName);

    // Table objects, one per table (driftShows(), driftFixtures(), ...).
#define KL_SQL_ACCESSOR(Declared, Row, sqlName, accessor, ...)                                     \
    const Declared##Table& accessor() const {                                                      \
        static const Declared##Table t;                                                            \
        return t;                                                                                  \
    }
    KL_SQL_ALL_TABLES(KL_SQL_ACCESSOR)
#undef KL_SQL_ACCESSOR

    // ---- requests ----

    // Runs `f(session)` as one job on the worker, without a transaction.
    template <class F> auto run(F f) const -> QFuture<std::invoke_result_t<F&, SqlSession&>> {
        return submit(std::move(f), false);
    }
    // Runs `f(session)` as one job inside a transaction: it commits when f returns and rolls
    // back when f throws (the future then carries the exception).
    template <class F>
    auto transaction(F f) const -> QFuture<std::invoke_result_t<F&, SqlSession&>> {
        return submit(std::move(f), true);
    }
    // Runs `f(session)` on a second connection to the same file, on a thread of its own,
    // beside the job that asks for it: a long read split in two takes the time of its longer
    // half. Only beside a job of the main connection that is outside a transaction (so no
    // write can land between the two halves, and the second connection sees what the first
    // does); called anywhere else, it is run(). The session refuses writes (query_only).
    // `f` must ask the main connection for nothing: the job beside it waits for `f`'s answer,
    // so such a request would never be answered.
    template <class F>
    auto readBeside(F f) const -> QFuture<std::invoke_result_t<F&, SqlSession&>> {
        if (!_connection->onWorkerThread() || _connection->transactionDepth() > 0)
            return submit(std::move(f), false);
        return submitTo(*reader(), std::move(f), false);
    }
    // A batch runs as one transaction.
    template <class F> auto batch(F f) const {
        return transaction(std::move(f));
    }

    QFuture<sql::SqlResult> customSelect(const QString& sql, const sql::SqlArgs& args = {}) const;
    QFuture<qint64> customUpdate(const QString& sql, const sql::SqlArgs& args = {},
                                 const sql::TableUpdates& updates = {}) const;

    // ---- watch streams ----
    template <class T>
    sql::WatchStream<T> watch(const QStringList& reads, std::function<T(SqlSession&)> query) const {
        return sql::WatchStream<T>(_connection, QSet<QString>(reads.begin(), reads.end()),
                                   std::move(query));
    }
    template <class Table>
    sql::WatchStream<std::vector<typename Table::Row>>
    watchSelect(Where where = {}, std::vector<OrderBy> orderBy = {}) const {
        return watch<std::vector<typename Table::Row>>(
            {Table::info().name},
            [where, orderBy](SqlSession& s) { return s.select<Table>(where, orderBy); });
    }
    template <class Table>
    sql::WatchStream<std::optional<typename Table::Row>> watchSingle(Where where) const {
        return watch<std::optional<typename Table::Row>>(
            {Table::info().name}, [where](SqlSession& s) { return s.selectSingle<Table>(where); });
    }
    // A custom query declared to read `reads`.
    sql::WatchStream<sql::SqlResult> watchCustom(const QString& sql, const sql::SqlArgs& args,
                                                 const QStringList& reads) const;

    // ---- shared operations ----

    // UPDATE "<table>" SET server_id = NULL WHERE local_id = ?; yields the rows changed.
    // The table must be one of the schema's tables with a server_id column, else the future
    // fails with SqlError(usage) and no SQL runs. Declares no table as updated.
    QFuture<qint64> clearServerId(const QString& table, qint64 localId) const;

    // Closes the connection after the requests already queued; later requests fail. A closed
    // database is not opened again.
    QFuture<void> close() const;

    std::shared_ptr<sql::Connection> connection() const {
        return _connection;
    }

private:
    template <class F>
    auto submit(F f, bool inTransaction) const -> QFuture<std::invoke_result_t<F&, SqlSession&>> {
        return submitTo(*_connection, std::move(f), inTransaction);
    }
    template <class F>
    static auto submitTo(sql::Connection& connection, F f, bool inTransaction)
        -> QFuture<std::invoke_result_t<F&, SqlSession&>> {
        using R = std::invoke_result_t<F&, SqlSession&>;
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        QFuture<R> future = promise->future();
        auto body = [promise, f = std::move(f), inTransaction](SqlSession& s) mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    if (inTransaction)
                        s.transaction(f);
                    else
                        f(s);
                } else {
                    if (inTransaction)
                        promise->addResult(s.transaction(f));
                    else
                        promise->addResult(f(s));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        };
        connection.post({std::move(body), [promise](std::exception_ptr e) {
                             promise->setException(e);
                             promise->finish();
                         }});
        return future;
    }

    static void open(SqlSession& s);
    // Makes the folder that holds `file` (owner-only) when it is missing; SqlError(usage)
    // when it cannot be made. `documents`: the folder is the user's documents folder.
    static void makeFolderFor(const QString& file, bool documents);

    // The second connection of readBeside, opened on its first use (on the main worker, the
    // only thread that uses it) and closed with the main one.
    struct Reader {
        std::shared_ptr<sql::Connection> connection;
    };
    sql::Connection* reader() const;

    std::shared_ptr<sql::Connection> _connection;
    std::shared_ptr<Reader> _reader = std::make_shared<Reader>();
};

} // namespace kl
