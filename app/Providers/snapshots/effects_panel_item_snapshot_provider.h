#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto effectsPanelItemsByPanelStreamProvider = snapshotStreamFamily(
    "effectsPanelItemsByPanelStreamProvider", effectsPanelItemRepoProvider,
    [](const EffectsPanelItemRepository& r, std::int64_t id) { return r.watchByPanelId(id); });

} // namespace kl
