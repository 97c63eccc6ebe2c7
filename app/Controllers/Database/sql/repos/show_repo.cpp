#include "Controllers/Database/sql/repos/show_repo.h"

namespace kl {

using sql::SqlSession;

namespace {
std::vector<std::int64_t> rowIdsIn(SqlSession& s, std::int64_t showLocalId) {
    return repo::selectLocalIds(s, DriftTimelineRowsTable::info(), QStringLiteral("show_local_id"),
                                showLocalId);
}
// Every value of `r`, each with its type, one after the other: two results give the same
// bytes exactly when they hold the same values.
void appendResult(QByteArray& out, const sql::SqlResult& r) {
    out.append(QByteArray::number(qint64(r.rows.size()))).append('\n');
    for (const auto& row : r.rows)
        for (const auto& v : row) {
            out.append(char('0' + v.index()));
            QByteArray bytes;
            if (const auto* i = std::get_if<qint64>(&v))
                bytes = QByteArray::number(*i);
            else if (const auto* d = std::get_if<double>(&v))
                bytes = QByteArray::number(*d, 'g', 17);
            else if (const auto* t = std::get_if<QString>(&v))
                bytes = t->toUtf8();
            else if (const auto* b = std::get_if<QByteArray>(&v))
                bytes = *b;
            out.append(QByteArray::number(qint64(bytes.size()))).append(':').append(bytes);
        }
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

sql::WatchStream<std::optional<QByteArray>>
DriftShowRepo::watchContentsOfShow(std::int64_t localId) const {
    return _db->watch<std::optional<QByteArray>>(
        {QStringLiteral("drift_timeline_rows"), QStringLiteral("drift_timeline_frames"),
         QStringLiteral("drift_effects")},
        [localId](SqlSession& s) -> std::optional<QByteArray> {
            const qint64 id = localId;
            QByteArray out;
            appendResult(out, s.select(QStringLiteral("SELECT * FROM drift_timeline_rows WHERE "
                                                      "show_local_id = ? ORDER BY local_id"),
                                       {id}));
            appendResult(
                out, s.select(QStringLiteral("SELECT f.* FROM drift_timeline_frames f JOIN "
                                             "drift_timeline_rows r ON f.timeline_row_local_id = "
                                             "r.local_id WHERE r.show_local_id = ? ORDER BY "
                                             "f.local_id"),
                              {id}));
            // The scenes' looks, their children and their fade ends (one level, as a show
            // loads them).
            appendResult(
                out,
                s.select(QStringLiteral(
                             "WITH looks(id) AS (SELECT f.effect_local_id FROM "
                             "drift_timeline_frames f JOIN drift_timeline_rows r ON "
                             "f.timeline_row_local_id = r.local_id WHERE r.show_local_id = ?), "
                             "ends(id) AS (SELECT fade_from_local_id FROM drift_effects WHERE "
                             "local_id IN looks UNION SELECT fade_to_local_id FROM drift_effects "
                             "WHERE local_id IN looks) "
                             "SELECT e.* FROM drift_effects e WHERE e.local_id IN looks OR "
                             "e.sequence_local_id IN looks OR e.local_id IN ends ORDER BY "
                             "e.local_id"),
                         {id}));
            return out;
        });
}

QFuture<std::vector<std::int64_t>>
DriftShowRepo::getTimelineRowIdsForShow(std::int64_t showLocalId) const {
    return _db->run([showLocalId](SqlSession& s) { return rowIdsIn(s, showLocalId); });
}

} // namespace kl
