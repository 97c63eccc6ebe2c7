#include "Controllers/Database/sql/repos/show_repo.h"

namespace kl {

using sql::SqlSession;

namespace {
std::vector<std::int64_t> rowIdsIn(SqlSession& s, std::int64_t showLocalId) {
    return repo::selectLocalIds(s, DriftTimelineRowsTable::info(), QStringLiteral("show_local_id"),
                                showLocalId);
}
} // namespace

sql::WatchStream<std::optional<ShowSnapshot>>
DriftShowRepo::watchByIdWithRelations(std::int64_t localId) const {
    return _db->watch<std::optional<ShowSnapshot>>(
        {QStringLiteral("drift_shows"), QStringLiteral("drift_timeline_rows")},
        [localId](SqlSession& s) -> std::optional<ShowSnapshot> {
            auto snap = Ops::byId(s, localId);
            if (!snap) return std::nullopt;
            return snap->copyWith({.timelineRowIds = rowIdsIn(s, localId)});
        });
}

sql::WatchStream<std::vector<std::int64_t>>
DriftShowRepo::watchContentsOfShow(std::int64_t localId) const {
    return _db->watch<std::vector<std::int64_t>>(
        {QStringLiteral("drift_timeline_rows"), QStringLiteral("drift_timeline_frames"),
         QStringLiteral("drift_effects")},
        [localId](SqlSession& s) {
            std::vector<std::int64_t> ids;
            const sql::SqlResult r = s.select(
                QStringLiteral("SELECT f.local_id FROM drift_timeline_frames f JOIN "
                               "drift_timeline_rows r ON f.timeline_row_local_id = r.local_id "
                               "WHERE r.show_local_id = ? ORDER BY f.local_id"),
                {qint64(localId)});
            for (const auto& row : r.rows)
                if (const auto* v = std::get_if<qint64>(&row[0])) ids.push_back(*v);
            return ids;
        });
}

QFuture<std::vector<std::int64_t>>
DriftShowRepo::getTimelineRowIdsForShow(std::int64_t showLocalId) const {
    return _db->run([showLocalId](SqlSession& s) { return rowIdsIn(s, showLocalId); });
}

} // namespace kl
