/*
 * Turns a live fixture into its flat record, keeping the active profile and the parent fixture
 * only as ids.
 */
#include "Models/Data/flat/fixture_snapshot.h"

namespace kl {

FixtureSnapshot FixtureToSnapshot::toSnapshot(const Fixture& f) {
    // The ids of the profile and parent are read at this moment, so both need their final local
    // ids beforehand; a later change does not reach the record. Each missing relation becomes
    // none.
    return FixtureSnapshot{
        .localId = f.id,
        .name = f.name,
        .createdOn = DateTime::nowUtc(),
        .activeProfileId = f.activeProfile ? std::optional(f.activeProfile->id) : std::nullopt,
        .parentFixtureId = f.parentFixture ? std::optional(f.parentFixture->id) : std::nullopt,
        .createdById = f.createdBy,
        .startingDmxAddress = f.startingDmxAddress,
        .patchId = f.patchId,
        .universe = f.universe,
        .uniqueDmxId = f.uniqueDmxId,
        .deviceMac = f.deviceMac.toString(),
        .devicePortIndex = f.devicePortIndex,
        .shared = f.shared,
        .isDeprecated = f.deprecated,
        .updatedOn = f.updatedOn,
        .verified = f.verified,
    };
}

} // namespace kl
