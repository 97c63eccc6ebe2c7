#pragma once
// Patches. Deleting a patch removes, through the schema's cascades, its fixtures (and their
// profiles), fixture groups, shows, show queues and queue playback panels; only the patch's
// own record is queued.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

#include <map>

namespace kl {

class PatchRepository : public EntityRepository<PatchSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const PatchSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // Sets the name and updated_on (now, UTC); a user write queues an "update".
    virtual QFuture<int> updateName(std::int64_t localId, const QString& name, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The patch with fixtureIds and fixtureGroupIds filled; re-emits after every change of
    // the patches, the fixtures or the fixture groups.
    virtual sql::WatchStream<std::optional<PatchSnapshot>>
    watchByIdWithRelations(std::int64_t localId) const = 0;
    virtual QFuture<std::optional<PatchSnapshot>>
    getByIdWithRelations(std::int64_t localId) const = 0;
    virtual QFuture<std::vector<std::int64_t>>
    getFixtureIdsForPatch(std::int64_t patchLocalId) const = 0;
    virtual QFuture<std::vector<std::int64_t>>
    getFixtureGroupIdsForPatch(std::int64_t patchLocalId) const = 0;
    // Patch local id -> number of its fixtures; patches without fixtures are absent.
    virtual sql::WatchStream<std::map<std::int64_t, int>>
    watchFixtureCountsForAllPatches() const = 0;
};

class DriftPatchRepo final : public DriftRepoBase<PatchTraits, PatchRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const PatchSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    QFuture<int> updateName(std::int64_t localId, const QString& name, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override;
    sql::WatchStream<std::optional<PatchSnapshot>>
    watchByIdWithRelations(std::int64_t localId) const override;
    QFuture<std::optional<PatchSnapshot>> getByIdWithRelations(std::int64_t localId) const override;
    QFuture<std::vector<std::int64_t>>
    getFixtureIdsForPatch(std::int64_t patchLocalId) const override;
    QFuture<std::vector<std::int64_t>>
    getFixtureGroupIdsForPatch(std::int64_t patchLocalId) const override;
    sql::WatchStream<std::map<std::int64_t, int>> watchFixtureCountsForAllPatches() const override;

    static std::optional<PatchSnapshot> withRelationsIn(sql::SqlSession& s, std::int64_t localId);
};

} // namespace kl
