/*
 * Declares the profile store as an abstract interface and implements it on the database by
 * forwarding to the helpers of DriftRepoBase. Writes pass the source and user id on, along with a
 * flag that sets the behaviour particular to this entity. The two watches differ only in the
 * column they filter on.
 */
#pragma once
// Fixture profiles: templates of the library and the profiles owned by one fixture.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class FixtureProfileRepository : public EntityRepository<FixtureProfileSnapshot>,
                                 public LocalIdLookup {
public:
    // A new profile without creator takes the user id as creator.
    virtual QFuture<std::int64_t> upsert(const FixtureProfileSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    // A user delete queues a "delete" without payload.
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    virtual sql::WatchStream<std::vector<FixtureProfileSnapshot>>
    watchByFixtureId(std::int64_t fixtureLocalId) const = 0;
    virtual sql::WatchStream<std::vector<FixtureProfileSnapshot>> watchTemplates() const = 0;
};

class DriftFixtureProfileRepo final
    : public DriftRepoBase<FixtureProfileTraits, FixtureProfileRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const FixtureProfileSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        // The final true turns on the creator rule stated at the interface; fixture groups, which
        // have no creator, pass false.
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        // The final false is what keeps the payload out of the queued delete.
        return deleteImpl(localId, source, std::move(userId), false);
    }
    sql::WatchStream<std::vector<FixtureProfileSnapshot>>
    watchByFixtureId(std::int64_t fixtureLocalId) const override {
        // Matches the owning fixture's local id, so a server id must go through getLocalId first.
        return watchWhere(Where::eq(QStringLiteral("fixture_id"), qint64(fixtureLocalId)), {});
    }
    sql::WatchStream<std::vector<FixtureProfileSnapshot>> watchTemplates() const override {
        // Only the flag is tested, compared as the integer 1; the owning fixture plays no part in
        // the choice.
        return watchWhere(Where::eq(QStringLiteral("is_template"), qint64(1)), {});
    }
};

} // namespace kl
