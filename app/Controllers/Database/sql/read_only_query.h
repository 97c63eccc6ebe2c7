#pragma once
// ReadOnlyQuery: runs one statement that a person typed (the admin page's SQL tab) against
// the database file on a connection of its own, opened read-only for that one statement on a
// thread of the pool, never on the UI thread and never on the application's connection.
//
//   kl::sql::runReadOnly(cache.db().path(), "SELECT * FROM drift_brands")
//       .then(...)   // ReadOnlyResult, or a failed future carrying ReadOnlyRefused / SqlError
//
// Layers of refusal, each enough on its own for what it guards:
// - the file is opened with SQLITE_OPEN_READONLY, and extension loading is switched off on
//   the connection (sqlite3_db_config), so neither a write nor load_extension can succeed;
// - an authorizer allows reading, functions other than load_extension, and the PRAGMAs of a
//   fixed list of inspections; writes, schema changes, ATTACH/DETACH, transactions and PRAGMA
//   assignments are denied while the statement is prepared;
// - a statement for which sqlite3_stmt_readonly() is false, or that leaves text behind it
//   (a second statement after ";"), is refused before it runs.
// Errors: a refusal is ReadOnlyRefused with its reason; SQLite's own errors (syntax, a table
// that does not exist) are SqlError with SQLite's message.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kl::sql {

struct ReadOnlyRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ReadOnlyResult {
    QStringList columns;
    // One list per row, in column order: qint64, double, QString, QByteArray or a null
    // QVariant.
    std::vector<QVariantList> rows;
};

// Runs on the calling thread (tests and the pool job); throws as described above.
// `cancelled`, when given, stops a long statement between steps.
ReadOnlyResult runReadOnlyNow(const QString& databasePath, const QString& statement,
                              const std::atomic<bool>* cancelled = nullptr);

// The same on a thread of the global pool. Setting `*cancelled` interrupts it; the future then
// fails with ReadOnlyRefused("interrupted").
QFuture<ReadOnlyResult> runReadOnly(const QString& databasePath, const QString& statement,
                                    std::shared_ptr<std::atomic<bool>> cancelled = nullptr);

} // namespace kl::sql
