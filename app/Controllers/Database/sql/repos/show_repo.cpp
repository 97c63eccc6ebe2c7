#include "Controllers/Database/sql/repos/show_repo.h"

namespace kl {

using sql::SqlSession;

namespace {
std::vector<int> rowIdsIn(SqlSession& s, int showLocalId) {
    return repo::selectLocalIds(s, DriftTimelineRowsTable::info(), QStringLiteral("show_local_id"),
                                showLocalId);
}
} // namespace

sql::WatchStream<std::optional<ShowSnapshot>>
DriftShowRepo::watchByIdWithRelations(int localId) const {
    return _db->watch<std::optional<ShowSnapshot>>(
        {QStringLiteral("drift_shows"), QStringLiteral("drift_timeline_rows")},
        [localId](SqlSession& s) -> std::optional<ShowSnapshot> {
            auto snap = Ops::byId(s, localId);
            if (!snap) return std::nullopt;
            return snap->copyWith({.timelineRowIds = rowIdsIn(s, localId)});
        });
}

QFuture<std::vector<int>> DriftShowRepo::getTimelineRowIdsForShow(int showLocalId) const {
    return _db->run([showLocalId](SqlSession& s) { return rowIdsIn(s, showLocalId); });
}

} // namespace kl
