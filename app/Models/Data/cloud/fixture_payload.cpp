#include "Models/Data/cloud/fixture_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

namespace {
std::optional<int> narrow(const std::optional<std::int64_t>& v) {
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}
} // namespace

FixtureSnapshot FixturePayloadToSnapshot::toLocalSnapshot(const FixturePayload& p,
                                                          std::optional<std::int64_t> localId,
                                                          const PreloadedIdMapper& brands,
                                                          const PreloadedIdMapper& fixtures,
                                                          const PreloadedIdMapper& patches,
                                                          const PreloadedIdMapper& profiles) {
    FixtureSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.createdOn = p.createdOn;
    s.brandId = payload::optionalLocal(brands, p.brandId, "Brand");
    s.activeProfileId = payload::optionalLocal(profiles, p.activeProfileId, "Profile");
    s.parentFixtureId = payload::optionalLocal(fixtures, p.parentFixtureId, "Parent fixture");
    s.patchId = payload::optionalLocal(patches, p.patchId, "Patch");
    s.createdById = p.createdById;
    s.startingDmxAddress = narrow(p.startingDmxAddress);
    s.universe = narrow(p.universe);
    s.uniqueDmxId = p.uniqueDmxId;
    s.deviceMac = p.deviceMac;
    s.devicePortIndex = narrow(p.devicePortIndex);
    s.shared = p.shared;
    s.isDeprecated = p.deprecated;
    s.updatedOn = p.updatedOn;
    s.verified = p.verified;
    s.rdmDeviceModel = narrow(p.rdmDeviceModel);
    return s;
}

QFuture<FixturePayload> FixtureSnapshotToPayload::toServerPayload(FixtureSnapshot s,
                                                                  const IdMapper& fixtures,
                                                                  const IdMapper& patches,
                                                                  const IdMapper& profiles,
                                                                  const IdMapper* brandMapper) {
    FixturePayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.createdOn = s.createdOn;
    if (brandMapper)
        p.brandId =
            co_await payload::optionalServer(*brandMapper, s.brandId, QStringLiteral("Brand"));
    p.activeProfileId =
        co_await payload::optionalServer(profiles, s.activeProfileId, QStringLiteral("Profile"));
    p.parentFixtureId = co_await payload::optionalServer(fixtures, s.parentFixtureId,
                                                         QStringLiteral("Parent fixture"));
    p.createdById = s.createdById;
    p.startingDmxAddress = payload::widen(s.startingDmxAddress);
    p.patchId = co_await payload::optionalServer(patches, s.patchId, QStringLiteral("Patch"));
    p.universe = payload::widen(s.universe);
    p.uniqueDmxId = s.uniqueDmxId;
    p.deviceMac = s.deviceMac;
    p.devicePortIndex = payload::widen(s.devicePortIndex);
    p.shared = s.shared;
    p.deprecated = s.isDeprecated;
    p.updatedOn = s.updatedOn;
    p.verified = s.verified;
    p.rdmDeviceModel = payload::widen(s.rdmDeviceModel);
    co_return p;
}

} // namespace kl
