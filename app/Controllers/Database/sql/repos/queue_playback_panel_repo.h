/*
 * Stores playback panels through the shared repository operations and adds two live views for one
 * patch: its panels by name and the number of cues in each. The two streams are separate and are
 * matched by the panel's local id, so one may briefly show a panel that the other does not have
 * yet.
 */
#pragma once
// Queue playback panels; deleting one removes its cues by cascade.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

// LocalIdLookup adds getLocalId, which finds the local row for a server id.
class QueuePlaybackPanelRepository : public EntityRepository<QueuePlaybackPanelSnapshot>,
                                     public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const QueuePlaybackPanelSnapshot& snapshot,
                                         WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The patch's panels by name.
    virtual sql::WatchStream<std::vector<QueuePlaybackPanelSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const = 0;
    // Each of the patch's panels with its cues counted, in one query.
    virtual sql::WatchStream<std::map<std::int64_t, int>>
    watchItemCountsByPatchId(std::int64_t patchLocalId) const = 0;
};

class DriftQueuePlaybackPanelRepo final
    : public DriftRepoBase<QueuePlaybackPanelTraits, QueuePlaybackPanelRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        // An empty result means that no local id was found for the server id.
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const QueuePlaybackPanelSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        // The last argument asks for the creator stamp.
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::vector<QueuePlaybackPanelSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)),
                          {{QStringLiteral("name")}});
    }
    // The inner query counts cues per panel, and the left join keeps panels that have no count;
    // COALESCE turns their NULL into 0. With three cues in panel 4 and none in panel 5 the result
    // is {4: 3, 5: 0}. An inner join would drop panel 5.
    sql::WatchStream<std::map<std::int64_t, int>>
    watchItemCountsByPatchId(std::int64_t patchLocalId) const override {
        // Every panel of the patch, an empty one with 0.
        static const QString sql = QStringLiteral(
            "SELECT p.local_id AS panel_id, COALESCE(i.n, 0) AS item_count "
            "FROM drift_queue_playback_panels p "
            "LEFT JOIN (SELECT panel_local_id AS id, COUNT(*) AS n "
            "           FROM drift_queue_playback_panel_items GROUP BY panel_local_id) i "
            "       ON i.id = p.local_id "
            "WHERE p.patch_local_id = ?");
        // Both tables are named because either can change the result: a new panel adds an entry, a
        // new or deleted cue changes a count.
        return database()
            .watchCustom(sql, {sql::SqlValue(qint64(patchLocalId))},
                         {QStringLiteral("drift_queue_playback_panels"),
                          QStringLiteral("drift_queue_playback_panel_items")})
            .map([](const sql::SqlResult& r) {
                // These names must match the aliases in the SELECT above.
                return repo::countsByKey(r, QStringLiteral("panel_id"),
                                         QStringLiteral("item_count"));
            });
    }
};

} // namespace kl
