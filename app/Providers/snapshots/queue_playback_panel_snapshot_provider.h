/*
 * Offers live views of queue playback panels: all of them, those of one patch, the item counts of
 * one patch, and a single panel.
 */
#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

// The lambda only starts the watch; SnapshotStream listens to it and holds the latest value.
inline auto queuePlaybackPanelSnapshotStreamProvider = snapshotStreamProvider(
    "queuePlaybackPanelSnapshotStreamProvider", queuePlaybackPanelRepoProvider,
    [](const QueuePlaybackPanelRepository& r) { return r.watchAll(); });

inline auto queuePlaybackPanelsByPatchStreamProvider = snapshotStreamFamily(
    "queuePlaybackPanelsByPatchStreamProvider", queuePlaybackPanelRepoProvider,
    [](const QueuePlaybackPanelRepository& r, std::int64_t id) { return r.watchByPatchId(id); });

// Takes the same patch id as the family above but runs separately, so a screen showing both has to
// allow for one arriving first.
inline auto queuePlaybackPanelItemCountsByPatchStreamProvider = snapshotStreamFamily(
    "queuePlaybackPanelItemCountsByPatchStreamProvider", queuePlaybackPanelRepoProvider,
    [](const QueuePlaybackPanelRepository& r, std::int64_t id) {
        return r.watchItemCountsByPatchId(id);
    });

// Here the id is the panel's, not the patch's.
inline auto queuePlaybackPanelSnapshotStreamByIdProvider = snapshotStreamFamily(
    "queuePlaybackPanelSnapshotStreamByIdProvider", queuePlaybackPanelRepoProvider,
    [](const QueuePlaybackPanelRepository& r, std::int64_t id) { return r.watchById(id); });

} // namespace kl
