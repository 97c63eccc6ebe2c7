#pragma once
// Effects: a sequence effect's steps point at it (sequence_local_id), and an effect may name a
// fade-from and a fade-to effect. Deleting an effect deletes its whole step tree and the fade
// effects of every effect in it; everything is read before the first delete, so every
// deleted effect of the tree has its outbox record even though the steps go by cascade.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class EffectRepository : public EntityRepository<EffectSnapshot>, public LocalIdLookup {
public:
    // No creator stamp.
    virtual QFuture<std::int64_t> upsert(const EffectSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    // A user delete queues "delete" records: every step (depth first, in step order), then
    // the effect itself, then each fade effect found (once each).
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The direct steps of a sequence, by sequence_index (none first).
    virtual QFuture<std::vector<EffectSnapshot>>
    getSequenceChildren(std::int64_t sequenceLocalId) const = 0;
    virtual sql::WatchStream<std::vector<EffectSnapshot>>
    watchSequenceChildren(std::int64_t sequenceLocalId) const = 0;
    // The given effects and all they reach: the steps of each sequence at every depth and the
    // fade effects of each, by local id; read in one job. A show's scenes are its roots.
    virtual QFuture<std::vector<EffectSnapshot>>
    getReachableFrom(std::vector<std::int64_t> roots) const = 0;
    // The same with the effects of a show's scenes as the roots, found by the query itself.
    // Inside a job it is read on the database's second connection, beside the job.
    virtual QFuture<std::vector<EffectSnapshot>>
    getReachableFromShow(std::int64_t showLocalId) const = 0;
    // The same with the effects of the given rows' scenes as the roots (the rows a page shows
    // first), read beside a job as the show's are.
    virtual QFuture<std::vector<EffectSnapshot>>
    getReachableFromRows(std::vector<std::int64_t> rowLocalIds) const = 0;
};

class DriftEffectRepo final : public DriftRepoBase<EffectTraits, EffectRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const EffectSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), false);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override;
    QFuture<std::vector<EffectSnapshot>>
    getSequenceChildren(std::int64_t sequenceLocalId) const override {
        return selectWhere(stepsOf(sequenceLocalId), {{QStringLiteral("sequence_index")}});
    }
    sql::WatchStream<std::vector<EffectSnapshot>>
    watchSequenceChildren(std::int64_t sequenceLocalId) const override {
        return watchWhere(stepsOf(sequenceLocalId), {{QStringLiteral("sequence_index")}});
    }
    QFuture<std::vector<EffectSnapshot>>
    getReachableFrom(std::vector<std::int64_t> roots) const override;
    QFuture<std::vector<EffectSnapshot>>
    getReachableFromShow(std::int64_t showLocalId) const override;
    QFuture<std::vector<EffectSnapshot>>
    getReachableFromRows(std::vector<std::int64_t> rowLocalIds) const override;

private:
    static Where stepsOf(std::int64_t sequenceLocalId) {
        return Where::eq(QStringLiteral("sequence_local_id"), qint64(sequenceLocalId));
    }
};

} // namespace kl
