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
    virtual QFuture<int> upsert(const FixtureGroupSnapshot& snapshot, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const = 0;
    // Deletes the links, then the group; only the group's record is queued.
    virtual QFuture<int> deleteById(int localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<std::vector<int>> getFixtureIdsForGroup(int groupLocalId) const = 0;
    virtual QFuture<std::optional<FixtureGroupSnapshot>> getByIdWithFixtures(int localId) const = 0;
    // The group with its members, again after every change of the groups or of the links.
    virtual sql::WatchStream<std::optional<FixtureGroupSnapshot>>
    watchByIdWithFixtures(int localId) const = 0;
    virtual sql::WatchStream<std::vector<FixtureGroupSnapshot>>
    watchByPatchId(int patchLocalId) const = 0;
    // Makes the group's members exactly `fixtureIds` in one transaction; a user write queues
    // a "fixture_group_fixture" "create" per added and "delete" per removed member.
    virtual QFuture<void>
    setFixturesForGroup(int groupLocalId, std::vector<int> fixtureIds, WriteSource source,
                        std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftFixtureGroupRepo final
    : public DriftRepoBase<FixtureGroupTraits, FixtureGroupRepository> {
public:
    static constexpr const char* kMemberType = "fixture_group_fixture";

    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<int>> getLocalId(int serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<int> upsert(const FixtureGroupSnapshot& snapshot, WriteSource source,
                        std::optional<QString> userId = std::nullopt) const override;
    QFuture<int> deleteById(int localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override;
    QFuture<std::vector<int>> getFixtureIdsForGroup(int groupLocalId) const override;
    QFuture<std::optional<FixtureGroupSnapshot>> getByIdWithFixtures(int localId) const override;
    sql::WatchStream<std::optional<FixtureGroupSnapshot>>
    watchByIdWithFixtures(int localId) const override;
    sql::WatchStream<std::vector<FixtureGroupSnapshot>>
    watchByPatchId(int patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)), {});
    }
    QFuture<void> setFixturesForGroup(int groupLocalId, std::vector<int> fixtureIds,
                                      WriteSource source,
                                      std::optional<QString> userId = std::nullopt) const override;
    // The common ingest, then the members of every snapshot that carries a list (an empty
    // list clears them, none keeps them), all in one transaction.
    QFuture<void> upsertManyFromServer(std::vector<FixtureGroupSnapshot> snapshots) const override;

    static std::vector<int> fixtureIdsIn(sql::SqlSession& s, int groupLocalId);
    static void setFixturesIn(sql::SqlSession& s, int groupLocalId,
                              const std::vector<int>& fixtureIds, WriteSource source,
                              const std::optional<QString>& userId);
};

} // namespace kl
