#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

inline auto patchSnapshotStreamProvider =
    snapshotStreamProvider("patchSnapshotStreamProvider", patchRepoProvider,
                           [](const PatchRepository& r) { return r.watchAll(); });

inline auto patchSnapshotStreamByIdProvider =
    snapshotStreamFamily("patchSnapshotStreamByIdProvider", patchRepoProvider,
                         [](const PatchRepository& r, std::int64_t id) { return r.watchById(id); });

inline auto patchSnapshotStreamByIdWithRelationsProvider = snapshotStreamFamily(
    "patchSnapshotStreamByIdWithRelationsProvider", patchRepoProvider,
    [](const PatchRepository& r, std::int64_t id) { return r.watchByIdWithRelations(id); });

} // namespace kl
