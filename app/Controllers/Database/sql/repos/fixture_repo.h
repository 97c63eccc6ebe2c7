#pragma once
// Fixtures: library (parent) fixtures without a parent id, and patched fixtures made from them.
// Deleting a fixture removes its group links, its own profiles, its timeline rows and show
// queue items through the schema's cascades (they queue nothing); fixtures made from it lose
// their parent.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class FixtureRepository : public EntityRepository<FixtureSnapshot>, public LocalIdLookup {
public:
    // A new fixture without creator takes the user id as creator.
    virtual QFuture<std::int64_t> upsert(const FixtureSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    // A user delete queues a "delete" without payload.
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    virtual sql::WatchStream<std::vector<FixtureSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const = 0;
    // Top-level fixtures of no patch that are not retired: the library.
    virtual sql::WatchStream<std::vector<FixtureSnapshot>> watchParentFixtures() const = 0;
    // The fixtures of every patch (those with a patch id), library fixtures left out.
    virtual sql::WatchStream<std::vector<FixtureSnapshot>> watchPatched() const = 0;
    // The node sync's write, in one transaction: each listed fixture still patched to the
    // node port (MAC text, node-wide port index) and on another universe gets the universe
    // in its current row, nothing else changing; each is one write of the source (a user
    // write queues an outbox update). Yields the ids written.
    virtual QFuture<std::vector<int>>
    setUniverseOnNodePort(std::vector<int> localIds, QString deviceMac, int portIndex, int universe,
                          WriteSource source,
                          std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftFixtureRepo final : public DriftRepoBase<FixtureTraits, FixtureRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const override;
    QFuture<std::int64_t> upsert(const FixtureSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId), false);
    }
    sql::WatchStream<std::vector<FixtureSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_id"), qint64(patchLocalId)), {});
    }
    sql::WatchStream<std::vector<FixtureSnapshot>> watchParentFixtures() const override {
        // A patched copy whose library parent was deleted has lost its parent id and is listed
        // from then on.
        return watchWhere(Where::isNull(QStringLiteral("parent_fixture_id")) &&
                              Where::eq(QStringLiteral("is_deprecated"), qint64(0)),
                          {});
    }
    sql::WatchStream<std::vector<FixtureSnapshot>> watchPatched() const override {
        return watchWhere(Where::isNotNull(QStringLiteral("patch_id")), {});
    }
    QFuture<std::vector<int>>
    setUniverseOnNodePort(std::vector<int> localIds, QString deviceMac, int portIndex, int universe,
                          WriteSource source,
                          std::optional<QString> userId = std::nullopt) const override;
};

} // namespace kl
