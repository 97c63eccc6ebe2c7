#include "Controllers/Database/sql/connection.h"
#include "Controllers/Database/sql/table_records.h"

#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace kl::sql {

Connection::Connection(ConnectionOptions options)
    : _options(std::move(options)), _session(std::make_unique<SqlSession>(*this)) {
    for (const TableInfo* t : _options.tables)
        for (const ColumnInfo& c : t->columns)
            if (!c.referencedTable.isEmpty() && c.onDelete != OnDelete::none)
                _children[c.referencedTable].emplace_back(t->name, c.onDelete);
    _thread = std::thread([this] { workerLoop(); });
    _workerId = _thread.get_id();
}

Connection::~Connection() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _cv.notify_all();
    if (!_thread.joinable()) return;
    // The last owner may let go from inside a job; the worker then ends on its own.
    if (onWorkerThread())
        _thread.detach();
    else
        _thread.join();
}

bool Connection::onWorkerThread() const {
    return std::this_thread::get_id() == _workerId;
}

bool Connection::knowsTable(const QString& name) const {
    for (const TableInfo* t : _options.tables)
        if (t->name == name) return true;
    return false;
}

void Connection::post(Job job) {
    if (onWorkerThread()) {
        // Called from inside a running job: run nested, at once.
        runJob(job);
        return;
    }
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) {
            _queue.push_back(std::move(job));
            _cv.notify_one();
            return;
        }
    }
    job.fail(std::make_exception_ptr(
        SqlError(SqlError::Kind::closed, QStringLiteral("The database connection is closed"))));
}

void Connection::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _cv.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) break; // stopping and drained
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        const bool outermost = _pending.empty();
        runJob(job);
        if (outermost) flushNotifications();
    }
    closeHandle();
    if (_state != State::failed) _state = State::closed;
}

void Connection::runJob(Job& job) {
    if (_state == State::unopened) ensureOpen();
    if (_state == State::failed) {
        job.fail(_openError);
        return;
    }
    if (_state == State::closed) {
        job.fail(std::make_exception_ptr(
            SqlError(SqlError::Kind::closed, QStringLiteral("The database connection is closed"))));
        return;
    }
    try {
        forgetLocalOffsets();
        job.run(*_session);
    } catch (...) {
        // Jobs handle their own errors; one that escapes must not end the worker.
        if (job.fail) job.fail(std::current_exception());
    }
}

void Connection::ensureOpen() {
    try {
        if (_options.prepare) _options.prepare();
        const QByteArray path = _options.path.toUtf8();
        const int rc = sqlite3_open_v2(
            path.constData(), &_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            throw SqlError(SqlError::Kind::sqlite,
                           QStringLiteral("Could not open the database file %1: %2")
                               .arg(_options.path, QString::fromUtf8(_db ? sqlite3_errmsg(_db)
                                                                         : sqlite3_errstr(rc))),
                           rc);
        sqlite3_extended_result_codes(_db, 1);
        _state = State::open;
        if (_options.opener) _options.opener(*_session);
    } catch (...) {
        _openError = std::current_exception();
        _state = State::failed;
        _pending.clear();
        _committed.clear();
        closeHandle();
    }
}

void Connection::closeHandle() {
    for (sqlite3_stmt* stmt : std::as_const(_statements))
        sqlite3_finalize(stmt);
    _statements.clear();
    for (auto& [key, insert] : _inserts)
        sqlite3_finalize(insert.stmt);
    _inserts.clear();
    if (_db) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

void Connection::close(std::function<void()> done) {
    post({[this, done](SqlSession&) {
              closeHandle();
              _state = State::closed;
              if (done) done();
          },
          [done](std::exception_ptr) {
              if (done) done();
          }});
}

sqlite3_stmt* Connection::prepare(const QString& sql) {
    auto it = _statements.find(sql);
    if (it != _statements.end()) {
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt) sqlite3_finalize(stmt);
        throwSqlite(rc, sql);
    }
    if (_statements.size() > 256) {
        for (sqlite3_stmt* s : std::as_const(_statements))
            sqlite3_finalize(s);
        _statements.clear();
    }
    _statements.insert(sql, stmt);
    return stmt;
}

Connection::InsertStatement* Connection::cachedInsertStatement(const InsertKey& key) {
    // Every use resets its statement on the way out (also when it throws), so a cached one is
    // ready as it stands: a second reset per row would only take SQLite's lock again.
    auto it = _inserts.find(key);
    return it == _inserts.end() ? nullptr : &it->second;
}

Connection::InsertStatement&
Connection::insertStatement(const InsertKey& key, const std::function<InsertStatement()>& build) {
    auto it = _inserts.find(key);
    if (it != _inserts.end()) {
        sqlite3_reset(it->second.stmt);
        return it->second;
    }
    InsertStatement entry = build();
    const QByteArray text = entry.sql.toUtf8();
    const int rc =
        sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &entry.stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (entry.stmt) sqlite3_finalize(entry.stmt);
        throwSqlite(rc, entry.sql);
    }
    entry.parameters = sqlite3_bind_parameter_count(entry.stmt);
    return _inserts.emplace(key, std::move(entry)).first->second;
}

void Connection::throwSqlite(int rc, const QString& context) const {
    const int code = _db ? sqlite3_extended_errcode(_db) : rc;
    const QString msg = QString::fromUtf8(_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
    const int primary = rc & 0xff;
    const SqlError::Kind kind = (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
                                    ? SqlError::Kind::notADatabase
                                    : SqlError::Kind::sqlite;
    QString text = QStringLiteral("SQLite error %1: %2").arg(code).arg(msg);
    if (kind == SqlError::Kind::notADatabase)
        text = QStringLiteral("The database file %1 is not a SQLite database or is damaged (%2); "
                              "it was left untouched")
                   .arg(_options.path, msg);
    if (!context.isEmpty()) text += QStringLiteral(" [") + context + QLatin1Char(']');
    throw SqlError(kind, text, code ? code : rc);
}

// ---- change notification ----

void Connection::declare(const TableUpdates& updates) {
    for (const auto& u : updates)
        declare(u.table, u.kind);
}

void Connection::declare(const QString& table, UpdateKind kind) {
    TableUpdates& target = _pending.empty() ? _committed : _pending.back();
    // One record per table and kind is all the wake-up needs: a batch of writes to one table
    // keeps one, not one per row.
    const bool known = std::any_of(target.begin(), target.end(), [&](const TableUpdate& t) {
        return t.kind == kind && t.table == table;
    });
    if (!known) target.push_back({table, kind});
}

void Connection::pushTransactionLevel() {
    _pending.emplace_back();
}

void Connection::popTransactionLevel(bool keep) {
    TableUpdates level = std::move(_pending.back());
    _pending.pop_back();
    if (keep) declare(level);
}

QSet<QString> Connection::closure(const TableUpdates& updates) const {
    QSet<QString> tables;
    std::vector<QString> deleted;
    for (const auto& u : updates) {
        tables.insert(u.table);
        if (u.kind == UpdateKind::remove) deleted.push_back(u.table);
    }
    // A delete reaches every table whose rows its cascades remove (and whose references they
    // clear), to any depth.
    QSet<QString> seenDeleted;
    while (!deleted.empty()) {
        const QString t = deleted.back();
        deleted.pop_back();
        if (seenDeleted.contains(t)) continue;
        seenDeleted.insert(t);
        auto it = _children.find(t);
        if (it == _children.end()) continue;
        for (const auto& [child, action] : it->second) {
            tables.insert(child);
            if (action == OnDelete::cascade) deleted.push_back(child);
        }
    }
    return tables;
}

void Connection::flushNotifications() {
    if (_committed.empty()) return;
    const QSet<QString> changed = closure(_committed);
    _committed.clear();
    std::vector<std::shared_ptr<Watch>> woken;
    {
        std::lock_guard lock(_watchMutex);
        for (const auto& [id, w] : _watches)
            if (w->reads.intersects(changed)) woken.push_back(w);
    }
    for (const auto& w : woken) {
        if (_state != State::open) break;
        w->rerun(*_session);
    }
    // A watch query does not write; anything it declared anyway is dropped.
    _committed.clear();
}

// ---- watchers ----

quint64 Connection::nextWatchId() {
    static std::atomic<quint64> next{1};
    return next++;
}

void Connection::addWatch(quint64 id, QSet<QString> reads, std::function<void(SqlSession&)> rerun,
                          std::function<void(std::exception_ptr)> fail) {
    auto w = std::make_shared<Watch>(Watch{std::move(reads), std::move(rerun)});
    post({[this, id, w](SqlSession& s) {
              {
                  std::lock_guard lock(_watchMutex);
                  // Cancelled before it was registered: never register it.
                  if (_cancelledWatches.erase(id)) return;
                  _watches[id] = w;
              }
              w->rerun(s);
          },
          std::move(fail)});
}

void Connection::removeWatch(quint64 id) {
    std::shared_ptr<Watch> w;
    {
        std::lock_guard lock(_watchMutex);
        auto it = _watches.find(id);
        if (it == _watches.end()) {
            _cancelledWatches.insert(id);
            return;
        }
        w = std::move(it->second);
        _watches.erase(it);
    }
    // `w` (and what its closure holds) is released here, outside the lock.
}

} // namespace kl::sql
