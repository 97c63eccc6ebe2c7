/*
 * Offers three live views of effects panels, each keyed by a local id and served by
 * effectsPanelRepoProvider.
 */
#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

// The key is the patch's id, so one holder covers the panels of a whole patch.
inline auto effectsPanelsByPatchStreamProvider = snapshotStreamFamily(
    "effectsPanelsByPatchStreamProvider", effectsPanelRepoProvider,
    [](const EffectsPanelRepository& r, std::int64_t id) { return r.watchByPatchId(id); });

inline auto effectsPanelEntryCountsByPatchStreamProvider =
    snapshotStreamFamily("effectsPanelEntryCountsByPatchStreamProvider", effectsPanelRepoProvider,
                         [](const EffectsPanelRepository& r, std::int64_t id) {
                             // Counts run as a stream of their own, disposed independently of the
                             // panel list.
                             return r.watchEntryCountsByPatchId(id);
                         });

// Keyed by the panel's id, unlike the two families above.
inline auto effectsPanelShowLinksStreamProvider = snapshotStreamFamily(
    "effectsPanelShowLinksStreamProvider", effectsPanelRepoProvider,
    [](const EffectsPanelRepository& r, std::int64_t id) { return r.watchShowLinksForPanel(id); });

} // namespace kl
