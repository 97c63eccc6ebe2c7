#include "Models/Data/cloud/fixture_profile_payload.h"

#include "Models/Data/cloud/awaitable.h"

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

QFuture<FixtureProfilePayload>
FixtureProfileSnapshotToPayload::toServerPayload(FixtureProfileSnapshot s,
                                                 const IdMapper& fixtures) {
    FixtureProfilePayload p;
    p.id = s.serverId;
    p.channels = s.channelsJson;
    p.colorMode = s.colorMode;
    p.isTemplate = s.isTemplate;
    p.fixtureId =
        co_await payload::optionalServer(fixtures, s.fixtureLocalId, QStringLiteral("Fixture"));
    p.createdById = s.createdById;
    p.createdOn = s.createdOn;
    p.name = s.name;
    p.shared = s.shared;
    p.updatedOn = s.updatedOn;
    p.verified = s.verified;
    co_return p;
}

} // namespace kl
