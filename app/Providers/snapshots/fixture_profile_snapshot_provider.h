/*
 * Offers the fixture profile streams, three of which feed the holders in
 * fixture_profile_providers.cpp.
 */
#pragma once
// Live views of the local database for the screens; see snapshot_stream.h.

#include "Providers/repos/repo_providers.h"
#include "Providers/snapshots/snapshot_stream.h"

namespace kl {

// Has no key, so its readers in a container share one holder.
inline auto fixtureProfileSnapshotStreamProvider =
    snapshotStreamProvider("fixtureProfileSnapshotStreamProvider", fixtureProfileRepoProvider,
                           [](const FixtureProfileRepository& r) { return r.watchAll(); });

// Carries an optional snapshot, so readers are told only when this profile differs from before.
inline auto fixtureProfileSnapshotStreamByIdProvider = snapshotStreamFamily(
    "fixtureProfileSnapshotStreamByIdProvider", fixtureProfileRepoProvider,
    [](const FixtureProfileRepository& r, std::int64_t id) { return r.watchById(id); });

// Carries a vector, so every new list is told, even an equal one, and FixtureProfileListValue
// converts all its rows again.
inline auto fixtureProfilesByFixtureIdStreamProvider = snapshotStreamFamily(
    "fixtureProfilesByFixtureIdStreamProvider", fixtureProfileRepoProvider,
    [](const FixtureProfileRepository& r, std::int64_t id) { return r.watchByFixtureId(id); });

// Source of genericFixtureProfilesProvider.
inline auto templateFixtureProfilesStreamProvider =
    snapshotStreamProvider("templateFixtureProfilesStreamProvider", fixtureProfileRepoProvider,
                           [](const FixtureProfileRepository& r) { return r.watchTemplates(); });

} // namespace kl
