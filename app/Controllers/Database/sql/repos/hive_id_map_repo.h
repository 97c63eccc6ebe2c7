#pragma once
// The legacy id map: ties the ids of rows imported from the legacy store to the local ids the
// migration stored them under, so that the first download after the migration updates those
// rows instead of adding them twice. The migration writes it (putMany), the server ingest
// reads it (hiveIdMapManyLocalIds), and start-up empties it once the first full download is
// recorded (clearAll), all but the migration's keys of records made offline, by which a
// migration run again finds the rows it made.

#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Database/sql/repos/repo_support.h"

#include <QFuture>
#include <QString>
#include <vector>

namespace kl {

// Legacy id -> local id for the rows of `entityType` among `legacyIds`; an empty list runs no
// query. The ids are bound in chunks.
QFuture<IdMap> hiveIdMapManyLocalIds(const AppDatabase& db, const QString& entityType,
                                     std::vector<std::int64_t> legacyIds);
IdMap hiveIdMapManyLocalIdsIn(sql::SqlSession& s, const QString& entityType,
                              const std::vector<std::int64_t>& legacyIds);

class HiveIdMapRepository {
public:
    explicit HiveIdMapRepository(const AppDatabase& db) : _db(&db) {}

    // One row per entry, in one transaction; an entry whose (type, legacy id) is stored
    // replaces its local id. An empty map writes nothing.
    QFuture<void> putMany(const QString& entityType, IdMap legacyToLocal) const;
    QFuture<void> clearAll() const;

private:
    const AppDatabase* _db;
};

} // namespace kl
