#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto playbackFileSnapshotStreamProvider =
    snapshotStreamProvider("playbackFileSnapshotStreamProvider", playbackFileRepoProvider,
                           [](const PlaybackFileRepository& r) { return r.watchAll(); });

inline auto playbackFileSnapshotStreamByIdProvider = snapshotStreamFamily(
    "playbackFileSnapshotStreamByIdProvider", playbackFileRepoProvider,
    [](const PlaybackFileRepository& r, std::int64_t id) { return r.watchById(id); });

} // namespace kl
