#pragma once
// Stored link from an effects panel (show queue) to one of its shows, with its place.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

struct EffectsPanelShowSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t effectsPanelLocalId = 0;
    std::int64_t showLocalId = 0;
    int orderIndex = 0;

    KL_SNAPSHOT(EffectsPanelShowSnapshot, localId, serverId, effectsPanelLocalId, showLocalId,
                orderIndex)
};

} // namespace kl
