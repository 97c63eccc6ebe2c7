/*
 * Looks up, stores and clears the pairs of legacy and local ids, kept apart by entity type. The
 * lookup comes in two forms: one runs inside a session the caller already has, the other wraps it
 * in a future.
 */
#include "Controllers/Database/sql/repos/hive_id_map_repo.h"

namespace kl {

using sql::SqlSession;

IdMap hiveIdMapManyLocalIdsIn(SqlSession& s, const QString& entityType,
                              const std::vector<std::int64_t>& legacyIds) {
    IdMap out;
    if (legacyIds.empty()) return out;
    // Each chunk is a query of its own, which bounds the number of bound values per statement; the
    // results merge into one map.
    for (const std::vector<std::int64_t>& part : chunked(legacyIds, repo::kInChunk)) {
        QString marks;
        // The type comes first because its placeholder precedes the IN list. Three ids give
        // "?,?,?" and four arguments in all.
        sql::SqlArgs args{entityType};
        for (std::size_t i = 0; i < part.size(); ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            args.emplace_back(qint64(part[i]));
        }
        const sql::SqlResult r =
            s.select(QStringLiteral("SELECT hive_id, drift_local_id FROM drift_hive_id_map "
                                    "WHERE entity_type = ? AND hive_id IN (") +
                         marks + QLatin1Char(')'),
                     args);
        for (const auto& row : r.rows) {
            const auto* k = std::get_if<qint64>(&row[0]);
            const auto* v = std::get_if<qint64>(&row[1]);
            // Ids without a stored row get no entry, so the result can be smaller than the input
            // and callers must expect misses.
            if (k && v) out[*k] = *v;
        }
    }
    return out;
}

QFuture<IdMap> hiveIdMapManyLocalIds(const AppDatabase& db, const QString& entityType,
                                     std::vector<std::int64_t> legacyIds) {
    // Answers at once without using the database.
    if (legacyIds.empty()) return repo::readyFuture(IdMap{});
    return db.run([entityType, ids = std::move(legacyIds)](SqlSession& s) {
        return hiveIdMapManyLocalIdsIn(s, entityType, ids);
    });
}

QFuture<void> HiveIdMapRepository::putMany(const QString& entityType, IdMap legacyToLocal) const {
    if (legacyToLocal.empty()) return repo::readyFuture();
    return _db->batch([entityType, map = std::move(legacyToLocal)](SqlSession& s) {
        for (const auto& [legacy, local] : map)
            s.insertOnConflictUpdate(DriftHiveIdMapCompanion{
                .entityType = entityType, .hiveId = qint64(legacy), .driftLocalId = qint64(local)});
    });
}

QFuture<void> HiveIdMapRepository::clearAll() const {
    // The migration's keys of records made offline stay: a migration run again (its flag
    // gone) finds the rows it made by them instead of making them twice.
    return _db->run([](SqlSession& s) {
        // A type such as "legacy-key:x" stays, while any type without that prefix is deleted. The
        // table is named explicitly as changed, alongside the raw SQL.
        s.execute(QStringLiteral("DELETE FROM drift_hive_id_map WHERE entity_type NOT LIKE "
                                 "'legacy-key:%'"),
                  {}, {sql::TableUpdate{QStringLiteral("drift_hive_id_map")}});
    });
}

} // namespace kl
