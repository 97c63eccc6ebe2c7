#pragma once
// Stored link from an effects panel (show queue) to one of its shows, with its place.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

struct EffectsPanelShowSnapshot {
    int localId = 0;
    std::optional<int> serverId;
    int effectsPanelLocalId = 0;
    int showLocalId = 0;
    int orderIndex = 0;

    KL_SNAPSHOT(EffectsPanelShowSnapshot, localId, serverId, effectsPanelLocalId, showLocalId,
                orderIndex)
};

} // namespace kl
