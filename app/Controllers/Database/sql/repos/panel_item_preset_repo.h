#pragma once
// Presets of panel items. They postdate the legacy store, so the ingest matches them by
// server id alone.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class PanelItemPresetRepository : public EntityRepository<PanelItemPresetSnapshot> {
public:
    // No creator stamp (the table has no creator).
    virtual QFuture<std::int64_t> upsert(const PanelItemPresetSnapshot& snapshot,
                                         WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftPanelItemPresetRepo final
    : public DriftRepoBase<PanelItemPresetTraits, PanelItemPresetRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::int64_t> upsert(const PanelItemPresetSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), false);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
};

} // namespace kl
