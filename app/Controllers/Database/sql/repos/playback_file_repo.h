/*
 * Gives recordings the shared repository operations, with their own order for the full list.
 * Writes pass straight to the base class, which takes the source and user of each one.
 */
#pragma once
// Records of the node recordings (the files themselves are not touched here).

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class PlaybackFileRepository : public EntityRepository<PlaybackFileSnapshot> {
public:
    virtual QFuture<std::int64_t> upsert(const PlaybackFileSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
};

// Callers can depend on the interface above; the traits tie this class to its table and snapshot.
class DriftPlaybackFileRepo final
    : public DriftRepoBase<PlaybackFileTraits, PlaybackFileRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    // Newest change first; records without updated_on last.
    sql::WatchStream<std::vector<PlaybackFileSnapshot>> watchAll() const override {
        // The empty condition selects all records, and true sorts the column downwards, which puts
        // a NULL date, ranked below every real one, at the end.
        return watchWhere({}, {{QStringLiteral("updated_on"), true}});
    }
    QFuture<std::int64_t> upsert(const PlaybackFileSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        // The last argument asks for the creator stamp.
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
};

} // namespace kl
