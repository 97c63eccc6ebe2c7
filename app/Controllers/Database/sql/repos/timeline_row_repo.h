#pragma once
// Timeline rows of a show; deleting a row removes its frames by cascade.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class TimelineRowRepository : public EntityRepository<TimelineRowSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<int> upsert(const TimelineRowSnapshot& snapshot, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(int localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The row with timelineFrameIds; re-emits after changes of the rows or the frames.
    virtual sql::WatchStream<std::optional<TimelineRowSnapshot>>
    watchByIdWithRelations(int localId) const = 0;
    // By layout index.
    virtual QFuture<std::vector<TimelineRowSnapshot>> getRowsForShow(int showLocalId) const = 0;
    virtual sql::WatchStream<std::vector<TimelineRowSnapshot>>
    watchRowsForShow(int showLocalId) const = 0;
    virtual QFuture<std::vector<int>> getTimelineFrameIdsForRow(int rowLocalId) const = 0;
};

class DriftTimelineRowRepo final : public DriftRepoBase<TimelineRowTraits, TimelineRowRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<int>> getLocalId(int serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<int> upsert(const TimelineRowSnapshot& snapshot, WriteSource source,
                        std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(int localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::optional<TimelineRowSnapshot>>
    watchByIdWithRelations(int localId) const override;
    QFuture<std::vector<TimelineRowSnapshot>> getRowsForShow(int showLocalId) const override {
        return selectWhere(showFilter(showLocalId), {{QStringLiteral("layout_index")}});
    }
    sql::WatchStream<std::vector<TimelineRowSnapshot>>
    watchRowsForShow(int showLocalId) const override {
        return watchWhere(showFilter(showLocalId), {{QStringLiteral("layout_index")}});
    }
    QFuture<std::vector<int>> getTimelineFrameIdsForRow(int rowLocalId) const override;

private:
    static Where showFilter(int showLocalId) {
        return Where::eq(QStringLiteral("show_local_id"), qint64(showLocalId));
    }
};

} // namespace kl
