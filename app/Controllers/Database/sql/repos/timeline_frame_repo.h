#pragma once
// Timeline frames of a row, with the two one-column edits of the timeline editor.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class TimelineFrameRepository : public EntityRepository<TimelineFrameSnapshot>,
                                public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const TimelineFrameSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // By layout index.
    virtual QFuture<std::vector<TimelineFrameSnapshot>>
    getFramesForRow(std::int64_t rowLocalId) const = 0;
    virtual sql::WatchStream<std::vector<TimelineFrameSnapshot>>
    watchFramesForRow(std::int64_t rowLocalId) const = 0;
    // Every frame of every row of a show in one read, by row and then layout index.
    virtual QFuture<std::vector<TimelineFrameSnapshot>>
    getFramesForShow(std::int64_t showLocalId) const = 0;
    // The frames of the given rows only (the rows a page shows first), in one job, by row and
    // then layout index; an empty list gives none.
    virtual QFuture<std::vector<TimelineFrameSnapshot>>
    getFramesForRows(std::vector<std::int64_t> rowLocalIds) const = 0;
    // Set one column and updated_on (now, UTC) of one frame; a user write queues an "update".
    // The other frames of the row are left as they are.
    virtual QFuture<int> updateLayoutIndex(std::int64_t localId, int layoutIndex,
                                           WriteSource source,
                                           std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> updateDuration(std::int64_t localId, int duration, WriteSource source,
                                        std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftTimelineFrameRepo final
    : public DriftRepoBase<TimelineFrameTraits, TimelineFrameRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const TimelineFrameSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    QFuture<std::vector<TimelineFrameSnapshot>>
    getFramesForRow(std::int64_t rowLocalId) const override {
        return selectWhere(rowFilter(rowLocalId), {{QStringLiteral("layout_index")}});
    }
    sql::WatchStream<std::vector<TimelineFrameSnapshot>>
    watchFramesForRow(std::int64_t rowLocalId) const override {
        return watchWhere(rowFilter(rowLocalId), {{QStringLiteral("layout_index")}});
    }
    QFuture<std::vector<TimelineFrameSnapshot>>
    getFramesForShow(std::int64_t showLocalId) const override;
    QFuture<std::vector<TimelineFrameSnapshot>>
    getFramesForRows(std::vector<std::int64_t> rowLocalIds) const override;
    QFuture<int> updateLayoutIndex(std::int64_t localId, int layoutIndex, WriteSource source,
                                   std::optional<QString> userId = std::nullopt) const override;
    QFuture<int> updateDuration(std::int64_t localId, int duration, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const override;

private:
    static Where rowFilter(std::int64_t rowLocalId) {
        return Where::eq(QStringLiteral("timeline_row_local_id"), qint64(rowLocalId));
    }
    QFuture<int> updateColumn(std::int64_t localId, bool layout, int value, WriteSource source,
                              std::optional<QString> userId) const;
};

} // namespace kl
