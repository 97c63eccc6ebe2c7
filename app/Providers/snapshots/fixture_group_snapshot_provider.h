/*
 * Offers two live views of fixture groups whose keys are different kinds of id, both plain
 * std::int64_t, so the compiler cannot catch a mix-up.
 */
#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

// Takes a patch's id.
inline auto fixtureGroupSnapshotsByPatchIdStreamProvider = snapshotStreamFamily(
    "fixtureGroupSnapshotsByPatchIdStreamProvider", fixtureGroupRepoProvider,
    [](const FixtureGroupRepository& r, std::int64_t id) { return r.watchByPatchId(id); });

// Takes the id of the group itself.
inline auto fixtureGroupSnapshotStreamByIdWithFixturesProvider = snapshotStreamFamily(
    "fixtureGroupSnapshotStreamByIdWithFixturesProvider", fixtureGroupRepoProvider,
    [](const FixtureGroupRepository& r, std::int64_t id) { return r.watchByIdWithFixtures(id); });

} // namespace kl
