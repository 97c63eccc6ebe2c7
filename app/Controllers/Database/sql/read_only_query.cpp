/*
 * Compiles one statement on a fresh connection, checks it, then steps through it and copies its
 * rows into Qt values. runReadOnlyNow does all of this on the calling thread; runReadOnly wraps it
 * in a pool job and hands its result or exception to a future. SQLite calls back into authorize
 * while compiling, which leaves the reason for a refusal in an AuthState, and into progress while
 * running, which looks at the caller's cancel flag. The authorizer must be installed before the
 * compiling, and the checks of the compiled statement come before its first step.
 */
#include "Controllers/Database/sql/read_only_query.h"

#include "Controllers/Database/sql/sql_value.h"

#include <QFile>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <sqlite3.h>

namespace kl::sql {

namespace {

// PRAGMAs that only look. Those marked `argument` take a table or index name (or a count) in
// parentheses, which the authorizer sees exactly as it would see an assigned value; every
// other PRAGMA is allowed only without an argument, so "PRAGMA x = v" never passes.
struct PragmaRule {
    const char* name;
    bool argument;
};
constexpr PragmaRule kPragmas[] = {
    {"table_info", true},       {"table_xinfo", true},         {"table_list", true},
    {"index_info", true},       {"index_xinfo", true},         {"index_list", true},
    {"foreign_key_list", true}, {"foreign_key_check", true},   {"integrity_check", true},
    {"quick_check", true},      {"database_list", false},      {"collation_list", false},
    {"function_list", false},   {"module_list", false},        {"pragma_list", false},
    {"compile_options", false}, {"user_version", false},       {"schema_version", false},
    {"application_id", false},  {"journal_mode", false},       {"foreign_keys", false},
    {"page_size", false},       {"page_count", false},         {"freelist_count", false},
    {"encoding", false},        {"auto_vacuum", false},        {"cache_size", false},
    {"synchronous", false},     {"busy_timeout", false},       {"data_version", false},
    {"max_page_count", false},  {"wal_autocheckpoint", false},
};

struct AuthState {
    QString denied; // why the last denial happened, for the message
};

int authorize(void* user, int action, const char* a1, const char* a2, const char*, const char*) {
    auto* state = static_cast<AuthState*>(user);
    auto deny = [state](const QString& why) {
        // The first reason is kept; a later denial leaves it as it is.
        if (state->denied.isEmpty()) state->denied = why;
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION: {
        const QString name = QString::fromUtf8(a2 ? a2 : "").toLower();
        if (name == QLatin1String("load_extension"))
            return deny(QStringLiteral("load_extension is not allowed"));
        return SQLITE_OK;
    }
    case SQLITE_PRAGMA: {
        const QString name = QString::fromUtf8(a1 ? a1 : "").toLower();
        for (const PragmaRule& r : kPragmas)
            if (name == QLatin1String(r.name)) {
                if (a2 && !r.argument)
                    return deny(QStringLiteral("PRAGMA ") + name +
                                QStringLiteral(" may only be read"));
                return SQLITE_OK;
            }
        return deny(QStringLiteral("PRAGMA ") + name + QStringLiteral(" is not allowed"));
    }
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return deny(QStringLiteral("ATTACH and DETACH are not allowed"));
    // Inserts, updates, deletes, schema changes and transaction statements end here, as does any
    // action code not listed above.
    default:
        return deny(QStringLiteral("only reading statements are allowed"));
    }
}

// A non-zero return makes SQLite stop the running statement with SQLITE_INTERRUPT.
int progress(void* user) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    return cancelled && cancelled->load() ? 1 : 0;
}

// Text after the statement that is not white space (a second statement, say).
bool leavesTail(const char* tail) {
    // SQLite's tail starts after the first semicolon: "SELECT 1; " leaves only a space and passes,
    // while "SELECT 1; SELECT 2" leaves text. A comment after the semicolon counts as text too.
    if (!tail) return false;
    return !QString::fromUtf8(tail).trimmed().isEmpty();
}

// Frees both on every way out, a throw included. The statement goes before its connection, and
// SQLite accepts null for either.
struct Handle {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    ~Handle() {
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
};

// The connection's own message is the more precise one; without a connection only the general text
// for the code is left.
[[noreturn]] void fail(sqlite3* db, int rc) {
    throw SqlError(SqlError::Kind::sqlite,
                   QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
}

} // namespace

ReadOnlyResult runReadOnlyNow(const QString& databasePath, const QString& statement,
                              const std::atomic<bool>* cancelled) {
    // SQLite would make an empty database where none exists; read-only it cannot, but say so
    // plainly rather than with "unable to open database file".
    if (!QFile::exists(databasePath))
        throw SqlError(SqlError::Kind::closed, QStringLiteral("The database file does not exist"));
    Handle h;
    const QByteArray path = databasePath.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &h.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // SQLite usually gives a handle even when opening fails; its message is read here and Handle
    // still closes it.
    if (rc != SQLITE_OK) fail(h.db, rc);
    sqlite3_db_config(h.db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(h.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Waits up to 2000 ms for a lock held by another connection before the statement fails as
    // busy.
    sqlite3_busy_timeout(h.db, 2000);
    // SQLite keeps a pointer to this, and may compile the statement again while stepping if the
    // schema has changed, so it must live as long as the stepping.
    AuthState auth;
    sqlite3_set_authorizer(h.db, &authorize, &auth);
    // The flag is looked at about every 1000 virtual machine instructions, so a short statement
    // may finish although the flag is set.
    if (cancelled)
        sqlite3_progress_handler(h.db, 1000, &progress,
                                 const_cast<void*>(static_cast<const void*>(cancelled)));

    const QByteArray text = statement.toUtf8();
    const char* tail = nullptr;
    rc = sqlite3_prepare_v2(h.db, text.constData(), int(text.size()), &h.stmt, &tail);
    // A denial is told apart from a plain SQL error here, so that the caller gets the authorizer's
    // reason and not SQLite's general message.
    if (rc == SQLITE_AUTH || (rc != SQLITE_OK && !auth.denied.isEmpty()))
        throw ReadOnlyRefused(auth.denied.toStdString());
    if (rc != SQLITE_OK) fail(h.db, rc);
    // Empty text or a lone comment compiles without an error but yields no statement.
    if (!h.stmt) throw ReadOnlyRefused("no statement to run");
    if (leavesTail(tail)) throw ReadOnlyRefused("only one statement may be run at a time");
    if (!sqlite3_stmt_readonly(h.stmt))
        throw ReadOnlyRefused("only reading statements are allowed");

    ReadOnlyResult out;
    const int n = sqlite3_column_count(h.stmt);
    for (int i = 0; i < n; ++i)
        out.columns << QString::fromUtf8(sqlite3_column_name(h.stmt, i));
    // rc outlives the loop because its last value tells a complete result from an interrupted or
    // failed one; rows read before a failure are dropped with the exception.
    while ((rc = sqlite3_step(h.stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            // The type is taken per value, not per column, since SQLite may store different types
            // in one column.
            switch (sqlite3_column_type(h.stmt, i)) {
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(h.stmt, i)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(h.stmt, i));
                break;
            case SQLITE_TEXT:
                // Copied, because SQLite's buffer is valid only until the next step; the byte
                // count keeps text with embedded zero characters whole.
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(h.stmt, i)),
                                      sqlite3_column_bytes(h.stmt, i)));
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(h.stmt, i)),
                                           sqlite3_column_bytes(h.stmt, i)));
                break;
            default:
                row << QVariant();
            }
        }
        out.rows.push_back(std::move(row));
    }
    if (rc == SQLITE_INTERRUPT) throw ReadOnlyRefused("interrupted");
    if (rc != SQLITE_DONE) fail(h.db, rc);
    return out;
}

QFuture<ReadOnlyResult> runReadOnly(const QString& databasePath, const QString& statement,
                                    std::shared_ptr<std::atomic<bool>> cancelled) {
    // Shared because QPromise can only be moved, while the job's closure must be copyable.
    auto promise = std::make_shared<QPromise<ReadOnlyResult>>();
    promise->start();
    QFuture<ReadOnlyResult> future = promise->future();
    // The closure holds its own strings and a share of the flag, so the caller may drop theirs
    // before the job runs.
    QThreadPool::globalInstance()->start([promise, databasePath, statement, cancelled] {
        try {
            promise->addResult(runReadOnlyNow(databasePath, statement, cancelled.get()));
        } catch (...) {
            // An exception must not leave a pool thread; it is stored for whoever reads the
            // future.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace kl::sql
