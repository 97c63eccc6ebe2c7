/*
 * Stores cues through the shared repository operations and lists them per panel, once or as a
 * watch. Both lists use one condition and one sort key, so a view can start from the single read
 * and go on with the stream without cues changing places.
 */
#pragma once
// The cues of the queue playback panels.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

// Writes name their source, so the implementation can tell a user's change from others. The panel
// is given by its local id, not its server id.
class QueuePlaybackPanelItemRepository : public EntityRepository<QueuePlaybackPanelItemSnapshot> {
public:
    virtual QFuture<std::int64_t> upsert(const QueuePlaybackPanelItemSnapshot& snapshot,
                                         WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // By order index.
    virtual QFuture<std::vector<QueuePlaybackPanelItemSnapshot>>
    getByPanelId(std::int64_t panelLocalId) const = 0;
    virtual sql::WatchStream<std::vector<QueuePlaybackPanelItemSnapshot>>
    watchByPanelId(std::int64_t panelLocalId) const = 0;
};

class DriftQueuePlaybackPanelItemRepo final
    : public DriftRepoBase<QueuePlaybackPanelItemTraits, QueuePlaybackPanelItemRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::int64_t> upsert(const QueuePlaybackPanelItemSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        // The last argument asks for the creator stamp.
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    QFuture<std::vector<QueuePlaybackPanelItemSnapshot>>
    getByPanelId(std::int64_t panelLocalId) const override {
        return selectWhere(panel(panelLocalId), {{QStringLiteral("order_index")}});
    }
    sql::WatchStream<std::vector<QueuePlaybackPanelItemSnapshot>>
    watchByPanelId(std::int64_t panelLocalId) const override {
        // Keep the sort key equal to the one in getByPanelId.
        return watchWhere(panel(panelLocalId), {{QStringLiteral("order_index")}});
    }

private:
    // The cast matters where std::int64_t is long and qint64 is long long: same size, but
    // different types to an overload or a variant.
    static Where panel(std::int64_t id) {
        return Where::eq(QStringLiteral("panel_local_id"), qint64(id));
    }
};

} // namespace kl
