#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto timelineFrameSnapshotsForRowProvider = snapshotStreamFamily(
    "timelineFrameSnapshotsForRowProvider", timelineFrameRepoProvider,
    [](const TimelineFrameRepository& r, std::int64_t id) { return r.watchFramesForRow(id); });

inline auto timelineFrameSnapshotStreamByIdProvider = snapshotStreamFamily(
    "timelineFrameSnapshotStreamByIdProvider", timelineFrameRepoProvider,
    [](const TimelineFrameRepository& r, std::int64_t id) { return r.watchById(id); });

} // namespace kl
