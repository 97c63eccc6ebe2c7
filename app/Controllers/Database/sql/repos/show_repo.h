#pragma once
// Shows. Deleting a show removes its timeline rows (with their frames) and its show queue
// links through the schema's cascades; only the show's own record is queued. broadcast_mode
// is never written.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class ShowRepository : public EntityRepository<ShowSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const ShowSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The show with timelineRowIds; re-emits after changes of the shows or the rows.
    virtual sql::WatchStream<std::optional<ShowSnapshot>>
    watchByIdWithRelations(std::int64_t localId) const = 0;
    virtual QFuture<std::vector<std::int64_t>>
    getTimelineRowIdsForShow(std::int64_t showLocalId) const = 0;
    // What the show is made of, as one value: its rows, their scenes, the scenes' looks with
    // their sequence children and fade ends, every stored column of each. The query runs again
    // after a write to any of those tables, and a reader tells the value apart from the one
    // before, so a write to another show leaves an open show alone.
    virtual sql::WatchStream<std::optional<QByteArray>>
    watchContentsOfShow(std::int64_t localId) const = 0;
    virtual QFuture<std::vector<ShowSnapshot>>
    getShowsForPatch(std::int64_t patchLocalId) const = 0;
    virtual sql::WatchStream<std::vector<ShowSnapshot>>
    watchShowsForPatch(std::int64_t patchLocalId) const = 0;
};

class DriftShowRepo final : public DriftRepoBase<ShowTraits, ShowRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const ShowSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::optional<ShowSnapshot>>
    watchByIdWithRelations(std::int64_t localId) const override;
    QFuture<std::vector<std::int64_t>>
    getTimelineRowIdsForShow(std::int64_t showLocalId) const override;
    sql::WatchStream<std::optional<QByteArray>>
    watchContentsOfShow(std::int64_t localId) const override;
    QFuture<std::vector<ShowSnapshot>> getShowsForPatch(std::int64_t patchLocalId) const override {
        return selectWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)));
    }
    sql::WatchStream<std::vector<ShowSnapshot>>
    watchShowsForPatch(std::int64_t patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)), {});
    }
};

} // namespace kl
