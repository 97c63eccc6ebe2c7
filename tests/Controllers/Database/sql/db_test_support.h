#pragma once
// Helpers for the database tests: waiting for futures while the event loop runs, a plain
// SQLite handle to build fixture files and look inside them behind the database's back, and
// a capture of what the database code logs.

#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Helpers/logs.h"
#include "support/qt_wait.h"

#include <QFile>
#include <QFuture>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kltest {

// Waits (running events) for the future and yields its value; rethrows its exception.
template <class T> T await(QFuture<T> f, int timeoutMs = 10000) {
    EXPECT_TRUE(waitFor([&] { return f.isFinished(); }, timeoutMs)) << "future did not finish";
    if constexpr (std::is_void_v<T>)
        f.waitForFinished();
    else
        return f.result();
}

// The error a future failed with (an exception of another type as SqlError of kind other);
// fails the test when it succeeded.
template <class T> kl::sql::SqlError awaitError(QFuture<T> f) {
    try {
        await(f);
    } catch (...) {
        return kl::sql::detail::toSqlError(std::current_exception());
    }
    ADD_FAILURE() << "expected the future to fail";
    return kl::sql::SqlError(kl::sql::SqlError::Kind::other, QStringLiteral("no error"));
}

class RawDb {
public:
    explicit RawDb(const QString& path) {
        const QByteArray p = path.toUtf8();
        if (sqlite3_open(p.constData(), &_db) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << p.constData();
    }
    ~RawDb() { sqlite3_close(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const QString& sql) {
        char* err = nullptr;
        const QByteArray s = sql.toUtf8();
        if (sqlite3_exec(_db, s.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            ADD_FAILURE() << "SQL failed: " << s.constData() << ": " << (err ? err : "");
            sqlite3_free(err);
        }
    }
    // Every row, each value as text ("NULL" for NULL).
    std::vector<std::vector<QString>> rows(const QString& sql) {
        std::vector<std::vector<QString>> out;
        sqlite3_stmt* st = nullptr;
        const QByteArray s = sql.toUtf8();
        if (sqlite3_prepare_v2(_db, s.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "prepare failed: " << s.constData() << ": " << sqlite3_errmsg(_db);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QString> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row.push_back(t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
    QString scalar(const QString& sql) {
        auto r = rows(sql);
        return r.empty() || r.front().empty() ? QString() : r.front().front();
    }
    QStringList columns(const QString& table) {
        QStringList names;
        for (const auto& r : rows(QStringLiteral("PRAGMA table_info('%1')").arg(table)))
            names << r[1];
        return names;
    }

private:
    sqlite3* _db = nullptr;
};

// A database over a file in a fresh temporary folder.
struct TempDb {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvora.db"));
    std::unique_ptr<kl::AppDatabase> db;

    kl::AppDatabase& open() {
        db = std::make_unique<kl::AppDatabase>(kl::DatabaseOptions{.path = path});
        return *db;
    }
    void closeDb() {
        if (db) await(db->close());
        db.reset();
    }
};

// Records every log line (all levels) while alive; the database worker logs from its own
// thread. Restores the previous sink and level when destroyed.
class LogCapture {
public:
    LogCapture() {
        _previousLevel = kl::Logs::minVerbosity();
        kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
        _previous = kl::Logs::setSink([this](const kl::LogRecord& r) {
            std::lock_guard lock(_mutex);
            _records.push_back(r);
        });
    }
    ~LogCapture() {
        kl::Logs::setSink(_previous);
        kl::Logs::setMinVerbosity(_previousLevel);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages logged under `name`, in order.
    QStringList messages(const QString& name) {
        std::lock_guard lock(_mutex);
        QStringList out;
        for (const auto& r : _records)
            if (r.name == name) out << r.message;
        return out;
    }
    // Whether `name` logged a message containing `text` at `severity`.
    bool has(const QString& name, const QString& text, int severity) {
        std::lock_guard lock(_mutex);
        for (const auto& r : _records)
            if (r.message.contains(text) && r.severity == severity && r.name == name) return true;
        return false;
    }

private:
    std::mutex _mutex;
    std::vector<kl::LogRecord> _records;
    kl::Logs::Sink _previous;
    kl::LogLevel _previousLevel;
};

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace kltest
