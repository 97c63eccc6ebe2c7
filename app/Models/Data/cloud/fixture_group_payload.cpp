#include "Models/Data/cloud/fixture_group_payload.h"

namespace kl {

FixtureGroupSnapshot FixtureGroupPayloadToSnapshot::toLocalSnapshot(
    const FixtureGroupPayload& p, std::optional<std::int64_t> localId,
    const PreloadedIdMapper& fixtures, const PreloadedIdMapper& patches) {
    FixtureGroupSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    // No patch is stored as 0.
    s.patchLocalId = p.patchId ? payload::requireLocal(patches, *p.patchId, "Patch") : 0;
    s.updatedOn = p.updatedOn;
    s.fixtureIds = payload::listLocal(fixtures, p.fixtureIds);
    return s;
}

} // namespace kl
