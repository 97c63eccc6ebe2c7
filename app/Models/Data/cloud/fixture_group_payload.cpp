#include "Models/Data/cloud/fixture_group_payload.h"

#include "Models/Data/cloud/awaitable.h"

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

QFuture<FixtureGroupPayload>
FixtureGroupSnapshotToPayload::toServerPayload(FixtureGroupSnapshot s, const IdMapper& fixtures,
                                               const IdMapper& patches) {
    FixtureGroupPayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.updatedOn = s.updatedOn;
    if (s.patchLocalId != 0)
        p.patchId =
            co_await payload::requireServer(patches, s.patchLocalId, QStringLiteral("Patch"));
    p.fixtureIds =
        co_await payload::listServer(fixtures, s.fixtureIds, QStringLiteral("Fixture"), true);
    co_return p;
}

} // namespace kl
