#pragma once
// Key/value texts of the local store: "hive_migrated", "last_full_sync", "current_user_id"
// and the remote-change watermarks "sync_watermark_v1_<table>".

#include "Controllers/Database/sql/app_database.h"

#include <QFuture>
#include <QString>
#include <optional>

namespace kl {

class DriftMetadataRepo {
public:
    static constexpr const char* kHiveMigrated = "hive_migrated";
    static constexpr const char* kCurrentUserId = "current_user_id";

    explicit DriftMetadataRepo(const AppDatabase& db) : _db(&db) {}

    QFuture<std::optional<QString>> get(const QString& key) const;
    // Stores the pair; an existing key takes the new value.
    QFuture<void> set(const QString& key, const QString& value) const;
    QFuture<void> setHiveMigrated() const {
        return set(QString::fromLatin1(kHiveMigrated), "true");
    }
    // The same, in one job that writes only when the entry is missing (asked at every launch).
    QFuture<void> setHiveMigratedIfMissing() const;

    static std::optional<QString> getIn(sql::SqlSession& s, const QString& key);
    static void setIn(sql::SqlSession& s, const QString& key, const QString& value);

private:
    const AppDatabase* _db;
};

} // namespace kl
