/*
 * Keeps the ordered show links of a queue and counts its entries. The links have their own table,
 * reached through Links, since the inherited helpers serve the panel table. Reads are single jobs
 * or watches. Each method that adds, moves or removes links runs one transaction, in which the
 * small helpers change rows and queue the outbox records of a user write; other sources change the
 * same rows but queue nothing.
 */
#include "Controllers/Database/sql/repos/effects_panel_repo.h"

#include <deque>
#include <map>

namespace kl {

using sql::SqlSession;
using sql::Where;
using Links = EntityOps<EffectsPanelShowTraits>;

namespace {

Where linksOf(std::int64_t panelLocalId) {
    return Where::eq(QStringLiteral("effects_panel_local_id"), qint64(panelLocalId));
}

// Takes the running session, so it serves both a plain read job and a read inside a transaction
// that goes on to change the links.
std::vector<EffectsPanelShowSnapshot> linksIn(SqlSession& s, std::int64_t panelLocalId) {
    return Links::select(s, linksOf(panelLocalId), {{QStringLiteral("order_index")}});
}

// A create record carries no server id, even if the link has one; the other operations pass on
// what the link holds. The local id and payload come from the link too, so both must be final
// before this call.
void queueLink(SqlSession& s, const QString& operation, const EffectsPanelShowSnapshot& link,
               const std::optional<QString>& userId) {
    repo::queue(s, Links::entityType(), operation, link.localId,
                operation == op::create ? std::nullopt : link.serverId, link.toJsonText(), userId);
}

// Inserts one link (local id 0: a new row) and queues its "create" for a user write.
void insertLink(SqlSession& s, EffectsPanelShowSnapshot link, WriteSource source,
                const std::optional<QString>& userId) {
    // The id given by the database goes into the link first, because the record below is built
    // from it.
    link.localId = Links::write(s, EffectsPanelShowSnapshotMapper::toCompanion(link));
    if (source == WriteSource::user) queueLink(s, op::create, link, userId);
}

} // namespace

// Items and links are counted in separate subqueries before the join. Joining both tables directly
// would multiply them: 3 items and 2 links would give 6 rows instead of the count 5. A queue
// missing from a subquery gets NULL there, which COALESCE turns into 0.
sql::WatchStream<std::map<std::int64_t, int>>
DriftEffectsPanelRepo::watchEntryCountsByPatchId(std::int64_t patchLocalId) const {
    // Every queue of the patch, an empty one with 0.
    static const QString sql = QStringLiteral(
        "SELECT p.local_id AS panel_id, COALESCE(i.n, 0) + COALESCE(s.n, 0) AS entry_count "
        "FROM drift_effects_panels p "
        "LEFT JOIN (SELECT effects_panel_local_id AS id, COUNT(*) AS n "
        "           FROM drift_effects_panel_items GROUP BY effects_panel_local_id) i "
        "       ON i.id = p.local_id "
        "LEFT JOIN (SELECT effects_panel_local_id AS id, COUNT(*) AS n "
        "           FROM drift_effects_panel_shows GROUP BY effects_panel_local_id) s "
        "       ON s.id = p.local_id "
        "WHERE p.patch_local_id = ?");
    // The query is plain SQL, so the tables it reads are listed by hand; the list must grow with
    // the query, or changes in a new table would not refresh the counts.
    return _db
        ->watchCustom(sql, {sql::SqlValue(qint64(patchLocalId))},
                      {QStringLiteral("drift_effects_panels"),
                       QStringLiteral("drift_effects_panel_items"),
                       QStringLiteral("drift_effects_panel_shows")})
        .map([](const sql::SqlResult& r) {
            return repo::countsByKey(r, QStringLiteral("panel_id"), QStringLiteral("entry_count"));
        });
}

QFuture<std::vector<EffectsPanelShowSnapshot>>
DriftEffectsPanelRepo::getShowLinksForPanel(std::int64_t panelLocalId) const {
    return _db->run([panelLocalId](SqlSession& s) { return linksIn(s, panelLocalId); });
}

sql::WatchStream<std::vector<EffectsPanelShowSnapshot>>
DriftEffectsPanelRepo::watchShowLinksForPanel(std::int64_t panelLocalId) const {
    // Goes to the database directly because the inherited watchWhere is bound to the panel table.
    return _db
        ->watchSelect<DriftEffectsPanelShowsTable>(linksOf(panelLocalId),
                                                   {{QStringLiteral("order_index")}})
        .map([](const std::vector<DriftEffectsPanelShow>& rows) { return Links::mapAll(rows); });
}

QFuture<std::optional<EffectsPanelShowSnapshot>>
DriftEffectsPanelRepo::getShowLinkById(std::int64_t linkLocalId) const {
    return _db->run([linkLocalId](SqlSession& s) { return Links::byId(s, linkLocalId); });
}

QFuture<std::optional<std::int64_t>>
DriftEffectsPanelRepo::getShowLinkServerId(std::int64_t linkLocalId) const {
    return _db->run([linkLocalId](SqlSession& s) { return Links::serverId(s, linkLocalId); });
}

QFuture<bool> DriftEffectsPanelRepo::attachShowLinkServerId(std::int64_t linkLocalId,
                                                            std::int64_t serverId) const {
    return _db->run([=](SqlSession& s) { return Links::attach(s, linkLocalId, serverId); });
}

// Stored links 1 (show A, position 0), 2 (B, 1) and 3 (A, 2), with B, A, C given at 0, 1, 2: B
// reuses link 2 and A link 1, link 3 is deleted, links 2 and 1 are moved, and C is inserted. An
// empty list removes every link of the queue.
QFuture<void> DriftEffectsPanelRepo::setShowsForPanel(std::int64_t panelLocalId,
                                                      std::vector<EffectsPanelShowSnapshot> links,
                                                      WriteSource source,
                                                      std::optional<QString> userId) const {
    // The stored links are read inside the transaction, so the comparison and the changes work on
    // the same state.
    return _db->transaction([=, given = std::move(links)](SqlSession& s) {
        const std::vector<EffectsPanelShowSnapshot> existing = linksIn(s, panelLocalId);
        // Existing links grouped by show, groups in first-occurrence order, each group in
        // position order.
        std::vector<std::int64_t> groupOrder;
        // A show can stand in a queue more than once, so each show has a line of links; the first
        // given one takes the stored one with the lowest position.
        std::map<std::int64_t, std::deque<EffectsPanelShowSnapshot>> groups;
        for (const auto& l : existing) {
            if (!groups.count(l.showLocalId)) groupOrder.push_back(l.showLocalId);
            groups[l.showLocalId].push_back(l);
        }
        std::vector<std::pair<EffectsPanelShowSnapshot, EffectsPanelShowSnapshot>> keep;
        std::vector<EffectsPanelShowSnapshot> inserts;
        for (const auto& link : given) {
            auto it = groups.find(link.showLocalId);
            if (it == groups.end() || it->second.empty()) {
                inserts.push_back(link);
                continue;
            }
            // Taking the link out of its group keeps a second entry of the same show from claiming
            // it again.
            EffectsPanelShowSnapshot old = it->second.front();
            it->second.pop_front();
            EffectsPanelShowSnapshot merged = link;
            // Both ids come from the stored row, so an update record names the right row even when
            // the caller's copy has none.
            merged.localId = old.localId;
            merged.serverId = old.serverId;
            keep.emplace_back(old, merged);
        }
        // What remains in the groups was claimed by no given link. Going by groupOrder, not by the
        // map, queues the deletes in queue order of the shows instead of by show id.
        for (std::int64_t show : groupOrder)
            for (const auto& old : groups[show]) {
                s.deleteWhere<DriftEffectsPanelShowsTable>(Links::byLocalId(old.localId));
                if (source == WriteSource::user) queueLink(s, op::remove, old, userId);
            }
        for (const auto& [old, merged] : keep) {
            if (old.orderIndex == merged.orderIndex) continue;
            // Only order_index is set in the companion, so the row's other columns keep their
            // values.
            s.update(DriftEffectsPanelShowsCompanion{.orderIndex = qint64(merged.orderIndex)},
                     Links::byLocalId(old.localId));
            if (source == WriteSource::user) queueLink(s, op::update, merged, userId);
        }
        // The position comes from the link's own orderIndex, not from its place in the list.
        for (const auto& link : inserts)
            insertLink(s, link, source, userId);
    });
}

QFuture<void> DriftEffectsPanelRepo::addShowsToPanel(std::vector<EffectsPanelShowSnapshot> links,
                                                     WriteSource source,
                                                     std::optional<QString> userId) const {
    if (links.empty()) return repo::readyFuture();
    return _db->transaction([=, list = std::move(links)](SqlSession& s) {
        // One transaction covers the whole list: if the third insert fails, the first two and
        // their records are undone as well.
        for (const auto& link : list)
            insertLink(s, link, source, userId);
    });
}

QFuture<void> DriftEffectsPanelRepo::removeShowsFromPanel(std::int64_t panelLocalId,
                                                          std::vector<std::int64_t> showLocalIds,
                                                          WriteSource source,
                                                          std::optional<QString> userId) const {
    if (showLocalIds.empty()) return repo::readyFuture();
    return _db->transaction([=, shows = std::move(showLocalIds)](SqlSession& s) {
        std::vector<EffectsPanelShowSnapshot> removed;
        // Long lists are split to bound the number of SQL parameters; with chunks of 500, 1200
        // shows take three rounds of 500, 500 and 200.
        for (const auto& part : chunked(shows, repo::kInChunk)) {
            std::vector<qint64> ids(part.begin(), part.end());
            const Where w =
                linksOf(panelLocalId) && Where::in(QStringLiteral("show_local_id"), ids);
            // The rows are read with the same condition just before the delete, as the records
            // need their ids and content afterwards. Every link of a listed show goes, repeats
            // included; a show id listed again in a later chunk finds nothing, so no link is
            // recorded twice.
            for (auto& l : Links::select(s, w))
                removed.push_back(std::move(l));
            s.deleteWhere<DriftEffectsPanelShowsTable>(w);
        }
        if (source == WriteSource::user)
            for (const auto& l : removed)
                queueLink(s, op::remove, l, userId);
    });
}

} // namespace kl
