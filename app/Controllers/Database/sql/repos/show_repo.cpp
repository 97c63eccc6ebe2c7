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

QFuture<std::vector<std::int64_t>>
DriftShowRepo::getTimelineRowIdsForShow(std::int64_t showLocalId) const {
    return _db->run([showLocalId](SqlSession& s) { return rowIdsIn(s, showLocalId); });
}

} // namespace kl
