#pragma once
// Show queues (stored as effects panels) and their show links, the ordered entries of a queue
// (drift_effects_panel_shows). Deleting a queue removes its items and links by cascade.
// Every change of the links runs in one transaction together with its outbox records.

#include "Controllers/Database/sql/repos/entity_repo.h"
#include "Controllers/Database/sql/repos/repo_traits.h"

namespace kl {

class EffectsPanelRepository : public EntityRepository<EffectsPanelSnapshot>, public LocalIdLookup {
public:
    virtual QFuture<int> upsert(const EffectsPanelSnapshot& snapshot, WriteSource source,
                                std::optional<QString> userId = std::nullopt) const = 0;
    virtual QFuture<int> deleteById(int localId, WriteSource source,
                                    std::optional<QString> userId = std::nullopt) const = 0;
    // The patch's show queues by name.
    virtual sql::WatchStream<std::vector<EffectsPanelSnapshot>>
    watchByPatchId(int patchLocalId) const = 0;

    // ---- show links ----
    // By order index.
    virtual QFuture<std::vector<EffectsPanelShowSnapshot>>
    getShowLinksForPanel(int panelLocalId) const = 0;
    virtual sql::WatchStream<std::vector<EffectsPanelShowSnapshot>>
    watchShowLinksForPanel(int panelLocalId) const = 0;
    virtual QFuture<std::optional<EffectsPanelShowSnapshot>>
    getShowLinkById(int linkLocalId) const = 0;
    virtual QFuture<std::optional<int>> getShowLinkServerId(int linkLocalId) const = 0;
    virtual QFuture<void> attachShowLinkServerId(int linkLocalId, int serverId) const = 0;
    // Makes the queue's links equal to `links` (the whole queue in order), reusing the stored
    // link of the same show where there is one: unchanged links cost nothing, moved ones
    // change order_index only, new ones are inserted, leftovers deleted; a user write queues
    // "effects_panel_show" "create" / "update" / "delete" records.
    virtual QFuture<void> setShowsForPanel(int panelLocalId,
                                           std::vector<EffectsPanelShowSnapshot> links,
                                           WriteSource source,
                                           std::optional<QString> userId = std::nullopt) const = 0;
    // Appends links at their own positions (no check for shows already in the queue).
    virtual QFuture<void> addShowsToPanel(std::vector<EffectsPanelShowSnapshot> links,
                                          WriteSource source,
                                          std::optional<QString> userId = std::nullopt) const = 0;
    // Deletes the queue's links to the given shows; other positions are not changed.
    virtual QFuture<void>
    removeShowsFromPanel(int panelLocalId, std::vector<int> showLocalIds, WriteSource source,
                         std::optional<QString> userId = std::nullopt) const = 0;
};

class DriftEffectsPanelRepo final
    : public DriftRepoBase<EffectsPanelTraits, EffectsPanelRepository> {
public:
    using DriftRepoBase::DriftRepoBase;
    QFuture<std::optional<int>> getLocalId(int serverId) const override {
        return lookupLocalId(serverId);
    }
    QFuture<int> upsert(const EffectsPanelSnapshot& snapshot, WriteSource source,
                        std::optional<QString> userId = std::nullopt) const override {
        return upsertImpl(snapshot, source, std::move(userId), true);
    }
    QFuture<int> deleteById(int localId, WriteSource source,
                            std::optional<QString> userId = std::nullopt) const override {
        return deleteImpl(localId, source, std::move(userId));
    }
    sql::WatchStream<std::vector<EffectsPanelSnapshot>>
    watchByPatchId(int patchLocalId) const override {
        return watchWhere(Where::eq(QStringLiteral("patch_local_id"), qint64(patchLocalId)),
                          {{QStringLiteral("name")}});
    }
    QFuture<std::vector<EffectsPanelShowSnapshot>>
    getShowLinksForPanel(int panelLocalId) const override;
    sql::WatchStream<std::vector<EffectsPanelShowSnapshot>>
    watchShowLinksForPanel(int panelLocalId) const override;
    QFuture<std::optional<EffectsPanelShowSnapshot>>
    getShowLinkById(int linkLocalId) const override;
    QFuture<std::optional<int>> getShowLinkServerId(int linkLocalId) const override;
    QFuture<void> attachShowLinkServerId(int linkLocalId, int serverId) const override;
    QFuture<void> setShowsForPanel(int panelLocalId, std::vector<EffectsPanelShowSnapshot> links,
                                   WriteSource source,
                                   std::optional<QString> userId = std::nullopt) const override;
    QFuture<void> addShowsToPanel(std::vector<EffectsPanelShowSnapshot> links, WriteSource source,
                                  std::optional<QString> userId = std::nullopt) const override;
    QFuture<void> removeShowsFromPanel(int panelLocalId, std::vector<int> showLocalIds,
                                       WriteSource source,
                                       std::optional<QString> userId = std::nullopt) const override;
};

} // namespace kl
