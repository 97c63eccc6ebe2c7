#pragma once
// Connection: one SQLite connection owned by one worker thread. Callers hand it jobs; the
// worker runs them one after the other, in the order received. The file opens on the first
// job (the opener runs before it); a failed opening fails that job and every later one with
// the same error, and a closed connection fails everything after the close.
//
// Most code uses AppDatabase (run, transaction, watch), which wraps this class with futures.

#include "Controllers/Database/sql/sql_session.h"
#include "Controllers/Database/sql/sql_value.h"
#include "Controllers/Database/sql/table_info.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kl::sql {

struct ConnectionOptions {
    QString path;                         // the database file
    std::vector<const TableInfo*> tables; // for cascade closure and name checks
    // Runs on the worker before SQLite opens the file (to make its folder, say); throws to
    // fail the opening.
    std::function<void()> prepare;
    // Runs on the worker right after SQLite has opened the file; throws to fail the opening.
    std::function<void(SqlSession&)> opener;
};

class Connection {
public:
    struct Job {
        std::function<void(SqlSession&)> run;
        std::function<void(std::exception_ptr)> fail; // opening failed or closed
    };

    explicit Connection(ConnectionOptions options);
    ~Connection(); // closes and joins the worker
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // From any thread. On the worker thread itself the job runs at once, inside the running
    // job (so a job may call code that posts jobs without deadlocking).
    void post(Job job);
    bool onWorkerThread() const;

    // Registers a watcher: `rerun` runs on the worker at once and again after every
    // committed change of a table in `reads`. Yields an id for removeWatch.
    void addWatch(quint64 id, QSet<QString> reads, std::function<void(SqlSession&)> rerun,
                  std::function<void(std::exception_ptr)> fail);
    void removeWatch(quint64 id);
    static quint64 nextWatchId();

    // Queues the close after the jobs already queued; `done` runs on the worker (or at once
    // when already closed).
    void close(std::function<void()> done);

    const QString& path() const { return _options.path; }
    bool knowsTable(const QString& name) const;

    // ---- used by SqlSession on the worker ----
    sqlite3* handle() const { return _db; }
    sqlite3_stmt* prepare(const QString& sql); // cached
    [[noreturn]] void throwSqlite(int rc, const QString& context) const;
    void declare(const TableUpdates& updates);
    void declare(const QString& table, UpdateKind kind);
    int transactionDepth() const { return int(_pending.size()); }
    void pushTransactionLevel();
    void popTransactionLevel(bool keep);
    // The insert statements of the typed inserts, prepared once per table and set of columns
    // (and mode), kept apart from the statements of custom SQL and finalized with them.
    struct InsertStatement {
        QString sql;
        sqlite3_stmt* stmt = nullptr;
        int keyValue = -1;  // position of the single primary key among the bound values
        int parameters = 0; // the statement's parameter count, read once at its preparing
    };
    struct InsertKey {
        const TableInfo* table;
        quint64 key;
        bool operator==(const InsertKey&) const = default;
    };
    struct InsertKeyHash {
        std::size_t operator()(const InsertKey& k) const {
            return std::hash<const void*>()(k.table) ^
                   std::hash<quint64>()(k.key * 0x9e3779b97f4a7c15ull);
        }
    };
    // The cached statement of the key, reset and ready to bind; `build` makes its SQL text
    // and key position on first use.
    InsertStatement& insertStatement(const InsertKey& key,
                                     const std::function<InsertStatement()>& build);
    // The cached statement of the key, or null before its first use: a batch of rows looks it
    // up without building the closure of its SQL for each. It is ready to bind because every
    // use resets it when done with it (SqlSession's statement guard).
    InsertStatement* cachedInsertStatement(const InsertKey& key);

private:
    void workerLoop();
    void runJob(Job& job);
    void ensureOpen();
    void closeHandle();
    void flushNotifications();
    QSet<QString> closure(const TableUpdates& updates) const;

    ConnectionOptions _options;
    std::unique_ptr<SqlSession> _session;

    // Queue (guarded by _mutex).
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Job> _queue;
    bool _stopping = false;

    // Worker-only state.
    std::thread _thread;
    std::thread::id _workerId;
    sqlite3* _db = nullptr;
    enum class State { unopened, open, failed, closed };
    State _state = State::unopened;
    std::exception_ptr _openError;
    QHash<QString, sqlite3_stmt*> _statements;
    std::unordered_map<InsertKey, InsertStatement, InsertKeyHash> _inserts;
    int _checkpointHolds = 0;
    int _checkpointLimit = 1000;        // the log's page limit while no hold is on
    std::vector<TableUpdates> _pending; // one level per open transaction / savepoint
    TableUpdates _committed;

    // Watchers (guarded by _watchMutex).
    struct Watch {
        QSet<QString> reads;
        std::function<void(SqlSession&)> rerun;
    };
    std::mutex _watchMutex;
    std::map<quint64, std::shared_ptr<Watch>> _watches;
    std::set<quint64> _cancelledWatches;

    // Foreign-key reach: parent table -> (child table, on delete) .
    std::map<QString, std::vector<std::pair<QString, OnDelete>>> _children;
};

} // namespace kl::sql
