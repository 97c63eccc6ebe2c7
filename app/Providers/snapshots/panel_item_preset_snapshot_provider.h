#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto panelItemPresetSnapshotStreamProvider =
    snapshotStreamProvider("panelItemPresetSnapshotStreamProvider", panelItemPresetRepoProvider,
                           [](const PanelItemPresetRepository& r) { return r.watchAll(); });

} // namespace kl
