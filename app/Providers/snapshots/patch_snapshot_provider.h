#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

#include <map>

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

// Patch local id -> how many fixtures it holds; a patch without fixtures is absent.
using FixtureCountsStream = SnapshotStream<std::map<std::int64_t, int>>;
inline auto patchFixtureCountsProvider = snapshotStreamProvider(
    "patchFixtureCountsProvider", patchRepoProvider,
    [](const PatchRepository& r) { return r.watchFixtureCountsForAllPatches(); });

} // namespace kl
