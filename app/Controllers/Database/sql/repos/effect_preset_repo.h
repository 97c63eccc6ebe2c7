/*
 * Declares the interface for storing effect presets and its database implementation, which
 * forwards to the shared helpers of DriftRepoBase and hands on the caller's write source and user
 * id unchanged.
 */
#pragma once
// Effect presets (each holds its look in an effect row of its own).

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class EffectPresetRepository : public EntityRepository<EffectPresetSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const EffectPresetSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    // The preset's effect row stays.
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftEffectPresetRepo final
    : public DriftRepoBase<EffectPresetTraits, EffectPresetRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    // Default arguments follow the static type of the call, not the override that runs, so the
    // defaults here and in EffectPresetRepository must stay equal.
    QFuture<std::int64_t> upsert(const EffectPresetSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    // Removes by local id; a caller holding only a server id has to ask getLocalId first.
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
};

} // namespace kl
