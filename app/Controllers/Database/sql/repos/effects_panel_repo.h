#pragma once
// Show queues (stored as effects panels) and their show links, the ordered entries of a queue
// (drift_effects_panel_shows). Deleting a queue removes its items and links by cascade.
// Every change of the links runs in one transaction together with its outbox records.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

#include <map>

namespace kl {

class EffectsPanelRepository : public EntityRepository<EffectsPanelSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<std::int64_t> upsert(const EffectsPanelSnapshot& snapshot, WriteSource source,
                                         std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The patch's show queues by name.
    virtual sql::WatchStream<std::vector<EffectsPanelSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const = 0;
    // Each of the patch's queues with its items and show links counted, in one query: a list
    // of a thousand queues follows one stream, not two a queue.
    virtual sql::WatchStream<std::map<std::int64_t, int>>
    watchEntryCountsByPatchId(std::int64_t patchLocalId) const = 0;

    // ---- show links ----
    // By order index.
    virtual QFuture<std::vector<EffectsPanelShowSnapshot>>
    getShowLinksForPanel(std::int64_t panelLocalId) const = 0;
    virtual sql::WatchStream<std::vector<EffectsPanelShowSnapshot>>
    watchShowLinksForPanel(std::int64_t panelLocalId) const = 0;
    virtual QFuture<std::optional<EffectsPanelShowSnapshot>>
    getShowLinkById(std::int64_t linkLocalId) const = 0;
    virtual QFuture<std::optional<std::int64_t>>
    getShowLinkServerId(std::int64_t linkLocalId) const = 0;
    // False when the link is no longer stored.
    virtual QFuture<bool> attachShowLinkServerId(std::int64_t linkLocalId,
                                                 std::int64_t serverId) const = 0;
    // Makes the queue's links equal to `links` (the whole queue in order), reusing the stored
    // link of the same show where there is one: unchanged links cost nothing, moved ones
    // change order_index only, new ones are inserted, leftovers deleted; a user write queues
    // "effects_panel_show" "create" / "update" / "delete" records.
    virtual QFuture<void> setShowsForPanel(std::int64_t panelLocalId,
                                           std::vector<EffectsPanelShowSnapshot> links,
                                           WriteSource source,
                                           std::optional<QString> userId = std::nullopt) const = 0;
    // Appends links at their own positions (no check for shows already in the queue).
    virtual QFuture<void> addShowsToPanel(std::vector<EffectsPanelShowSnapshot> links,
                                          WriteSource source,
                                          std::optional<QString> userId = std::nullopt) const = 0;
    // Deletes the queue's links to the given shows; other positions are not changed.
    virtual QFuture<void>
    removeShowsFromPanel(std::int64_t panelLocalId, std::vector<std::int64_t> showLocalIds,
                         WriteSource source,
                         std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftEffectsPanelRepo final
    : public DriftRepoBase<EffectsPanelTraits, EffectsPanelRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<std::int64_t> upsert(const EffectsPanelSnapshot& snapshot, WriteSource source,
                                 std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(std::int64_t localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::vector<EffectsPanelSnapshot>>
    watchByPatchId(std::int64_t patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)),
                          {{QStringLiteral("name")}});
    }
    sql::WatchStream<std::map<std::int64_t, int>>
    watchEntryCountsByPatchId(std::int64_t patchLocalId) const override;
    QFuture<std::vector<EffectsPanelShowSnapshot>>
    getShowLinksForPanel(std::int64_t panelLocalId) const override;
    sql::WatchStream<std::vector<EffectsPanelShowSnapshot>>
    watchShowLinksForPanel(std::int64_t panelLocalId) const override;
    QFuture<std::optional<EffectsPanelShowSnapshot>>
    getShowLinkById(std::int64_t linkLocalId) const override;
    QFuture<std::optional<std::int64_t>>
    getShowLinkServerId(std::int64_t linkLocalId) const override;
    QFuture<bool> attachShowLinkServerId(std::int64_t linkLocalId,
                                         std::int64_t serverId) const override;
    QFuture<void> setShowsForPanel(std::int64_t panelLocalId,
                                   std::vector<EffectsPanelShowSnapshot> links, WriteSource source,
                                   std::optional<QString> userId = std::nullopt) const override;
    QFuture<void> addShowsToPanel(std::vector<EffectsPanelShowSnapshot> links, WriteSource source,
                                  std::optional<QString> userId = std::nullopt) const override;
    QFuture<void> removeShowsFromPanel(std::int64_t panelLocalId,
                                       std::vector<std::int64_t> showLocalIds, WriteSource source,
                                       std::optional<QString> userId = std::nullopt) const override;
};

} // namespace kl
