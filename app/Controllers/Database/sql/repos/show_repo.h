#pragma once
// Shows. Deleting a show removes its timeline rows (with their frames) and its show queue
// links through the schema's cascades; only the show's own record is queued. broadcast_mode
// is never written.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class ShowRepository : public EntityRepository<ShowSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<int> upsert(const ShowSnapshot& snapshot, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(int localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The show with timelineRowIds; re-emits after changes of the shows or the rows.
    virtual sql::WatchStream<std::optional<ShowSnapshot>>
    watchByIdWithRelations(int localId) const = 0;
    virtual QFuture<std::vector<int>> getTimelineRowIdsForShow(int showLocalId) const = 0;
    virtual QFuture<std::vector<ShowSnapshot>> getShowsForPatch(int patchLocalId) const = 0;
    virtual sql::WatchStream<std::vector<ShowSnapshot>>
    watchShowsForPatch(int patchLocalId) const = 0;
};

class DriftShowRepo final : public DriftRepoBase<ShowTraits, ShowRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<int>> getLocalId(int serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<int> upsert(const ShowSnapshot& snapshot, WriteSource source,
                        std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(int localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::optional<ShowSnapshot>>
    watchByIdWithRelations(int localId) const override;
    QFuture<std::vector<int>> getTimelineRowIdsForShow(int showLocalId) const override;
    QFuture<std::vector<ShowSnapshot>> getShowsForPatch(int patchLocalId) const override {
        return selectWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)));
    }
    sql::WatchStream<std::vector<ShowSnapshot>>
    watchShowsForPatch(int patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)), {});
    }
};

} // namespace kl
