/*
 * Holds an effects panel item as plain values for storage and declares its converter. The panel,
 * the effect, the fixture and the fixture group are referred to by local id. The panel and effect
 * ids are required arguments of toSnapshot, while the fixture and group links may stay none.
 */
#pragma once
// Stored form of an override of a show queue (an effects panel item).

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class EffectsPanelItem;

struct EffectsPanelItemSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t effectsPanelLocalId = 0;
    std::int64_t effectLocalId = 0;
    std::optional<std::int64_t> fixtureLocalId;
    std::optional<std::int64_t> fixtureGroupLocalId;
    QString name;
    int layoutIndex = 0;
    bool slider = false;
    bool latch = false;
    // JSON text of the item's panel settings. The converter also writes the inhibitor flag into
    // it, so a change to inhibitor made directly on a record has to be made in this text too, or
    // the two disagree.
    std::optional<QString> panelUIJson;
    bool inhibitor = false;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(EffectsPanelItemSnapshot, localId, serverId, effectsPanelLocalId, effectLocalId,
                fixtureLocalId, fixtureGroupLocalId, name, layoutIndex, slider, latch, panelUIJson,
                inhibitor, createdById, createdOn, updatedOn)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::optional<std::int64_t>> fixtureLocalId;
        Arg<std::optional<std::int64_t>> fixtureGroupLocalId;
        Arg<int> layoutIndex;
        Arg<std::optional<QString>> createdById;
    };
    // Returns a changed copy. effectsPanelLocalId and effectLocalId have no entry in CopyWithArgs,
    // so an item cannot be moved to another panel or effect this way.
    EffectsPanelItemSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.fixtureLocalId.applyTo(c.fixtureLocalId);
        a.fixtureGroupLocalId.applyTo(c.fixtureGroupLocalId);
        a.layoutIndex.applyTo(c.layoutIndex);
        a.createdById.applyTo(c.createdById);
        return c;
    }
};

struct EffectsPanelItemToSnapshot {
    // fixtureLocalId / fixtureGroupLocalId: when none, the id of the item's fixture / group.
    static EffectsPanelItemSnapshot
    toSnapshot(const EffectsPanelItem& item, std::int64_t effectLocalId,
               std::int64_t effectsPanelLocalId,
               std::optional<std::int64_t> fixtureLocalId = std::nullopt,
               std::optional<std::int64_t> fixtureGroupLocalId = std::nullopt);
};

} // namespace kl
