#include "Models/Data/cloud/fixture_profile_payload.h"

namespace kl {

FixtureProfileSnapshot
FixtureProfilePayloadToSnapshot::toLocalSnapshot(const FixtureProfilePayload& p,
                                                 std::optional<std::int64_t> localId,
                                                 const PreloadedIdMapper& fixtures) {
    FixtureProfileSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.channelsJson = p.channels;
    s.colorMode = p.colorMode;
    s.isTemplate = p.isTemplate;
    s.fixtureLocalId = payload::optionalLocal(fixtures, p.fixtureId, "Fixture");
    s.createdById = p.createdById;
    s.createdOn = p.createdOn;
    s.name = p.name;
    s.shared = p.shared;
    s.updatedOn = p.updatedOn;
    s.verified = p.verified;
    return s;
}

} // namespace kl
