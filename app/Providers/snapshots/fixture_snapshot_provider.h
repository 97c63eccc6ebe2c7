/*
 * Offers live views of fixtures, two without a key and two families keyed by id; each has its own
 * watch on the repository, which ends when its last reader lets go.
 */
#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

// Being inline, this is one object shared by all files that include the header.
inline auto fixtureSnapshotStreamProvider =
    snapshotStreamProvider("fixtureSnapshotStreamProvider", fixtureRepoProvider,
                           [](const FixtureRepository& r) { return r.watchAll(); });

// Keyed by the fixture's own id.
inline auto fixtureSnapshotStreamByIdProvider = snapshotStreamFamily(
    "fixtureSnapshotStreamByIdProvider", fixtureRepoProvider,
    [](const FixtureRepository& r, std::int64_t id) { return r.watchById(id); });

// Keyed by the patch's id; reading two patches makes two holders.
inline auto fixtureSnapshotsByPatchIdStreamProvider = snapshotStreamFamily(
    "fixtureSnapshotsByPatchIdStreamProvider", fixtureRepoProvider,
    [](const FixtureRepository& r, std::int64_t id) { return r.watchByPatchId(id); });

inline auto parentFixtureSnapshotsStreamProvider =
    snapshotStreamProvider("parentFixtureSnapshotsStreamProvider", fixtureRepoProvider,
                           [](const FixtureRepository& r) { return r.watchParentFixtures(); });

} // namespace kl
