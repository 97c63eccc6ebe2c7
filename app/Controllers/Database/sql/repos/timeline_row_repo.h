/*
 * Declares the interface for reading, watching and writing the timeline rows of a show, and its
 * SQL implementation. Most methods are thin wrappers that pass a filter, an order or the write
 * source to the shared repository base; only the two reads that involve frame ids have bodies of
 * their own elsewhere.
 */
#pragma once
// Timeline rows of a show; deleting a row removes its frames by cascade.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class TimelineRowRepository : public EntityRepository<TimelineRowSnapshot>, public LocalIdLookup {
public:
    // Pass WriteSource::user only for a change the user made, since that is what queues the cloud
    // upload.
    virtual QFuture<std::int64_t> upsert(const TimelineRowSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The row with timelineFrameIds; re-emits after changes of the rows or the frames.
    virtual sql::WatchStream<std::optional<TimelineRowSnapshot>>
    watchByIdWithRelations(std::int64_t localId) const = 0;
    // By layout index.
    virtual QFuture<std::vector<TimelineRowSnapshot>>
    getRowsForShow(std::int64_t showLocalId) const = 0;
    virtual sql::WatchStream<std::vector<TimelineRowSnapshot>>
    watchRowsForShow(std::int64_t showLocalId) const = 0;
    // Gives ids only; the frames themselves are read through the frame repository.
    virtual QFuture<std::vector<std::int64_t>>
    getTimelineFrameIdsForRow(std::int64_t rowLocalId) const = 0;
};

// Being final, this class is not a base for others; code that needs another implementation should
// derive from the interface above.
class DriftTimelineRowRepo final : public DriftRepoBase<TimelineRowTraits, TimelineRowRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const TimelineRowSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::optional<TimelineRowSnapshot>>
    watchByIdWithRelations(std::int64_t localId) const override;
    QFuture<std::vector<TimelineRowSnapshot>>
    getRowsForShow(std::int64_t showLocalId) const override {
        // The watch below uses the same filter and order, so a view can load with this read and
        // then follow the stream without rows changing place.
        return selectWhere(showFilter(showLocalId), {{QStringLiteral("layout_index")}});
    }
    sql::WatchStream<std::vector<TimelineRowSnapshot>>
    watchRowsForShow(std::int64_t showLocalId) const override {
        return watchWhere(showFilter(showLocalId), {{QStringLiteral("layout_index")}});
    }
    QFuture<std::vector<std::int64_t>>
    getTimelineFrameIdsForRow(std::int64_t rowLocalId) const override;

private:
    // The cast matters where std::int64_t is long and qint64 is long long: they are different
    // types there, although both have 64 bits.
    static Where showFilter(std::int64_t showLocalId) {
        return Where::eq(QStringLiteral("show_local_id"), qint64(showLocalId));
    }
};

} // namespace kl
