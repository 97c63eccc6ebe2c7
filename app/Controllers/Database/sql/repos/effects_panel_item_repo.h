/*
 * Reads and writes single panel items through the shared DriftRepoBase, adding only the filter and
 * order that a panel's list needs. Writes run in a transaction that also queues the outbox record
 * of a user write. The two panel reads share one filter and sort column, so a one-off read and a
 * watch agree on rows and order.
 */
#pragma once
// The override items of the show queues.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class EffectsPanelItemRepository : public EntityRepository<EffectsPanelItemSnapshot> {
public:
    virtual QFuture<std::int64_t> upsert(const EffectsPanelItemSnapshot& snapshot,
                                         WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // By layout index.
    virtual QFuture<std::vector<EffectsPanelItemSnapshot>>
    getByPanelId(std::int64_t panelLocalId) const = 0;
    virtual sql::WatchStream<std::vector<EffectsPanelItemSnapshot>>
    watchByPanelId(std::int64_t panelLocalId) const = 0;
};

class DriftEffectsPanelItemRepo final
    : public DriftRepoBase<EffectsPanelItemTraits, EffectsPanelItemRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::int64_t> upsert(const EffectsPanelItemSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        // The true lets a new row (local id 0) without a creator take a non-empty userId as
        // creator, where the snapshot has that field.
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        // The row is read before it goes, so the queued record still carries its content; an
        // unknown id yields 0 and queues nothing.
        return deleteImpl(localId, source, std::move(userId));
    }
    QFuture<std::vector<EffectsPanelItemSnapshot>>
    getByPanelId(std::int64_t panelLocalId) const override {
        return selectWhere(panel(panelLocalId), {{QStringLiteral("layout_index")}});
    }
    sql::WatchStream<std::vector<EffectsPanelItemSnapshot>>
    watchByPanelId(std::int64_t panelLocalId) const override {
        return watchWhere(panel(panelLocalId), {{QStringLiteral("layout_index")}});
    }

private:
    static Where panel(std::int64_t id) {
        return Where::eq(QStringLiteral("effects_panel_local_id"), qint64(id));
    }
};

} // namespace kl
