/*
 * Offers live views of shows, from the whole list down to one show's contents, and the shows that
 * belong to a patch.
 */
#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

// showRepoProvider is kept by address and read when the holder is built, so that read needs an
// initialised cache.
inline auto showSnapshotStreamProvider =
    snapshotStreamProvider("showSnapshotStreamProvider", showRepoProvider,
                           [](const ShowRepository& r) { return r.watchAll(); });

inline auto showSnapshotStreamByIdProvider =
    snapshotStreamFamily("showSnapshotStreamByIdProvider", showRepoProvider,
                         [](const ShowRepository& r, std::int64_t id) { return r.watchById(id); });

// A separate family from the plain by-id one: reading both for one show runs two watches.
inline auto showSnapshotStreamByIdWithRelationsProvider = snapshotStreamFamily(
    "showSnapshotStreamByIdWithRelationsProvider", showRepoProvider,
    [](const ShowRepository& r, std::int64_t id) { return r.watchByIdWithRelations(id); });

// Keyed by the show's id.
inline auto showContentsStreamProvider = snapshotStreamFamily(
    "showContentsStreamProvider", showRepoProvider,
    [](const ShowRepository& r, std::int64_t id) { return r.watchContentsOfShow(id); });

// The only family here keyed by a patch's id.
inline auto showSnapshotsForPatchProvider = snapshotStreamFamily(
    "showSnapshotsForPatchProvider", showRepoProvider,
    [](const ShowRepository& r, std::int64_t id) { return r.watchShowsForPatch(id); });

} // namespace kl
