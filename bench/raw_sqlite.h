#pragma once
// The plain baseline's connection: SQLite's C API on the application's file, with the
// application's own pragmas, so that both pay for the same journal and the same syncs.
#include "Controllers/Database/sql/app_database.h"

#include <QByteArray>
#include <QString>
#include <sqlite3.h>
#include <variant>
#include <vector>

namespace klbench {

// The pragmas of the application's connection, to be set on the direct connection too.
inline std::vector<QByteArray> connectionPragmas(kl::AppDatabase& db) {
    std::vector<QByteArray> out;
    for (const char* name : {"synchronous", "cache_size", "temp_store", "mmap_size"}) {
        auto f = db.customSelect(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
        f.waitForFinished();
        const auto& rows = f.result().rows;
        if (rows.empty() || rows[0].empty()) continue;
        if (const auto* v = std::get_if<qint64>(&rows[0][0]))
            out.push_back(QByteArray("PRAGMA ") + name + " = " + QByteArray::number(*v));
    }
    out.push_back("PRAGMA foreign_keys = ON");
    out.push_back("PRAGMA journal_mode = WAL");
    return out;
}

inline sqlite3* openRaw(const QString& path, const std::vector<QByteArray>& pragmas) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    for (const auto& p : pragmas)
        sqlite3_exec(db, p.constData(), nullptr, nullptr, nullptr);
    return db;
}

} // namespace klbench
