/*
 * Adds the frame ids to timeline rows, both as a live stream of one row and as a single read. Both
 * use the same helper, so they choose the same frames.
 */
#include "Controllers/Database/sql/repos/timeline_row_repo.h"

namespace kl {

using sql::SqlSession;

namespace {
std::vector<std::int64_t> frameIdsIn(SqlSession& s, std::int64_t rowLocalId) {
    return repo::selectLocalIds(s, DriftTimelineFramesTable::info(),
                                QStringLiteral("timeline_row_local_id"), rowLocalId);
}
} // namespace

sql::WatchStream<std::optional<TimelineRowSnapshot>>
DriftTimelineRowRepo::watchByIdWithRelations(std::int64_t localId) const {
    // The frames table is watched too, since adding or deleting a frame changes the id list
    // without touching the row itself.
    return _db->watch<std::optional<TimelineRowSnapshot>>(
        {QStringLiteral("drift_timeline_rows"), QStringLiteral("drift_timeline_frames")},
        [localId](SqlSession& s) -> std::optional<TimelineRowSnapshot> {
            auto snap = Ops::byId(s, localId);
            // A missing or deleted row is emitted as an empty optional.
            if (!snap) return std::nullopt;
            return snap->copyWith({.timelineFrameIds = frameIdsIn(s, localId)});
        });
}

QFuture<std::vector<std::int64_t>>
DriftTimelineRowRepo::getTimelineFrameIdsForRow(std::int64_t rowLocalId) const {
    return _db->run([rowLocalId](SqlSession& s) { return frameIdsIn(s, rowLocalId); });
}

} // namespace kl
