#include "Models/Data/cloud/patch_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

PatchSnapshot PatchPayloadToSnapshot::toLocalSnapshot(const PatchPayload& p,
                                                      std::optional<std::int64_t> localId,
                                                      const PreloadedIdMapper& fixtures,
                                                      const PreloadedIdMapper& fixtureGroups) {
    PatchSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.createdById = p.createdById;
    s.createdOn = p.createdOn;
    s.updatedOn = p.updatedOn;
    // A patch's lists keep an empty server list as empty.
    s.fixtureIds = payload::listLocal(fixtures, p.fixtureIds, true);
    s.fixtureGroupIds = payload::listLocal(fixtureGroups, p.fixtureGroupIds, true);
    return s;
}

QFuture<PatchPayload> PatchSnapshotToPayload::toServerPayload(PatchSnapshot s,
                                                              const IdMapper& fixtures,
                                                              const IdMapper& fixtureGroups) {
    PatchPayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.createdById = s.createdById;
    p.createdOn = s.createdOn;
    p.updatedOn = s.updatedOn;
    p.fixtureIds = co_await payload::listServer(fixtures, s.fixtureIds, QStringLiteral("Fixture"));
    p.fixtureGroupIds = co_await payload::listServer(fixtureGroups, s.fixtureGroupIds,
                                                     QStringLiteral("FixtureGroup"));
    co_return p;
}

} // namespace kl
