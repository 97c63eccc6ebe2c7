#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto timelineRowSnapshotsForShowProvider = snapshotStreamFamily(
    "timelineRowSnapshotsForShowProvider", timelineRowRepoProvider,
    [](const TimelineRowRepository& r, std::int64_t id) { return r.watchRowsForShow(id); });

inline auto timelineRowSnapshotStreamByIdWithRelationsProvider = snapshotStreamFamily(
    "timelineRowSnapshotStreamByIdWithRelationsProvider", timelineRowRepoProvider,
    [](const TimelineRowRepository& r, std::int64_t id) { return r.watchByIdWithRelations(id); });

} // namespace kl
