#pragma once
// Fixture groups and their members (drift_fixture_group_fixtures). A group's snapshot carries
// its member list only from getByIdWithFixtures / watchByIdWithFixtures; every other read
// leaves it as none.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class FixtureGroupRepository : public EntityRepository<FixtureGroupSnapshot>, public LocalIdLookup {
public:
    // The member list is not written (see setFixturesForGroup); groups have no creator.
    virtual QFuture<std::int64_t> upsert(const FixtureGroupSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    // Deletes the links, then the group; only the group's record is queued.
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<std::vector<std::int64_t>>
    getFixtureIdsForGroup(std::int64_t groupLocalId) const = 0;
    virtual QFuture<std::optional<FixtureGroupSnapshot>>
    getByIdWithFixtures(std::int64_t localId) const = 0;
    // The group with its members, again after every change of the groups or of the links.
    virtual sql::WatchStream<std::optional<FixtureGroupSnapshot>>
    watchByIdWithFixtures(std::int64_t localId) const = 0;
    virtual sql::WatchStream<std::vector<FixtureGroupSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const = 0;
    // Makes the group's members exactly `fixtureIds` in one transaction; a user write queues
    // a "fixture_group_fixture" "create" per added and "delete" per removed member.
    virtual QFuture<void>
    setFixturesForGroup(std::int64_t groupLocalId, std::vector<std::int64_t> fixtureIds,
                        WriteSource source, std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftFixtureGroupRepo final
    : public DriftRepoBase<FixtureGroupTraits, FixtureGroupRepository> {
public:
    static constexpr const char* kMemberType = "fixture_group_fixture";

    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const FixtureGroupSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override;
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override;
    QFuture<std::vector<std::int64_t>>
    getFixtureIdsForGroup(std::int64_t groupLocalId) const override;
    QFuture<std::optional<FixtureGroupSnapshot>>
    getByIdWithFixtures(std::int64_t localId) const override;
    sql::WatchStream<std::optional<FixtureGroupSnapshot>>
    watchByIdWithFixtures(std::int64_t localId) const override;
    sql::WatchStream<std::vector<FixtureGroupSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)), {});
    }
    QFuture<void> setFixturesForGroup(std::int64_t groupLocalId,
                                      std::vector<std::int64_t> fixtureIds, WriteSource source,
                                      std::optional<QString> userId = std::nullopt) const override;
    // The common ingest, then the members of every snapshot that carries a list (an empty
    // list clears them, none keeps them), all in one transaction.
    QFuture<void> upsertManyFromServer(std::vector<FixtureGroupSnapshot> snapshots) const override;

    static std::vector<std::int64_t> fixtureIdsIn(sql::SqlSession& s, std::int64_t groupLocalId);
    static void setFixturesIn(sql::SqlSession& s, std::int64_t groupLocalId,
                              const std::vector<std::int64_t>& fixtureIds, WriteSource source,
                              const std::optional<QString>& userId);
};

} // namespace kl
