#include "Models/Data/cloud/fixture_payload.h"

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

} // namespace kl
