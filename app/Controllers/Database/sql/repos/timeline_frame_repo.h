#pragma once
// Timeline frames of a row, with the two one-column edits of the timeline editor.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class TimelineFrameRepository : public EntityRepository<TimelineFrameSnapshot>,
                                public LocalIdLookup {
public:
    virtual QFuture<int> upsert(const TimelineFrameSnapshot& snapshot, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(int localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // By layout index.
    virtual QFuture<std::vector<TimelineFrameSnapshot>> getFramesForRow(int rowLocalId) const = 0;
    virtual sql::WatchStream<std::vector<TimelineFrameSnapshot>>
    watchFramesForRow(int rowLocalId) const = 0;
    // Set one column and updated_on (now, UTC) of one frame; a user write queues an "update".
    // The other frames of the row are left as they are.
    virtual QFuture<int> updateLayoutIndex(int localId, int layoutIndex, WriteSource source,
                                           std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> updateDuration(int localId, int duration, WriteSource source,
                                        std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftTimelineFrameRepo final
    : public DriftRepoBase<TimelineFrameTraits, TimelineFrameRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<int>> getLocalId(int serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<int> upsert(const TimelineFrameSnapshot& snapshot, WriteSource source,
                        std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(int localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    QFuture<std::vector<TimelineFrameSnapshot>> getFramesForRow(int rowLocalId) const override {
        return selectWhere(rowFilter(rowLocalId), {{QStringLiteral("layout_index")}});
    }
    sql::WatchStream<std::vector<TimelineFrameSnapshot>>
    watchFramesForRow(int rowLocalId) const override {
        return watchWhere(rowFilter(rowLocalId), {{QStringLiteral("layout_index")}});
    }
    QFuture<int> updateLayoutIndex(int localId, int layoutIndex, WriteSource source,
                                   std::optional<QString> userId = std::nullopt) const override;
    QFuture<int> updateDuration(int localId, int duration, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const override;

private:
    static Where rowFilter(int rowLocalId) {
        return Where::eq(QStringLiteral("timeline_row_local_id"), qint64(rowLocalId));
    }
    QFuture<int> updateColumn(int localId, bool layout, int value, WriteSource source,
                              std::optional<QString> userId) const;
};

} // namespace kl
