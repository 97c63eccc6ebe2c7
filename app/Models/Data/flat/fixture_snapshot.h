/*
 * Defines the plain record of a fixture and the converter that fills it from a live one. Profile,
 * parent, brand and patch are linked by local id, so a record can be copied or compared without
 * loading those objects. copyWith is the means to supply what the converter leaves empty, such as
 * the server id and the brand.
 */
#pragma once
// Flat record of a stored fixture: relations by local id, the node's MAC as text.

#include "Models/Data/fixture.h"
#include "Models/Data/flat/snapshot_support.h"

namespace kl {

// The converter relies on this being an aggregate and on the order of the fields. A field it does
// not name takes the default given here, so each new field needs a default that is right for a
// freshly converted fixture.
struct FixtureSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    std::optional<DateTime> createdOn;
    std::optional<std::int64_t> activeProfileId;
    std::optional<std::int64_t> parentFixtureId;
    std::optional<std::int64_t> brandId;
    std::optional<QString> createdById;
    // Address, universe, patch and device port are each optional on their own, so check each one
    // before use instead of inferring it from another.
    std::optional<int> startingDmxAddress;
    std::optional<std::int64_t> patchId;
    std::optional<int> universe;
    std::optional<QString> uniqueDmxId;
    std::optional<QString> deviceMac;
    std::optional<int> devicePortIndex;
    bool shared = false;
    bool isDeprecated = false;
    std::optional<DateTime> updatedOn;
    bool verified = false;
    std::optional<int> rdmDeviceModel;

    KL_SNAPSHOT(FixtureSnapshot, localId, serverId, name, createdOn, activeProfileId,
                parentFixtureId, brandId, createdById, startingDmxAddress, patchId, universe,
                uniqueDmxId, deviceMac, devicePortIndex, shared, isDeprecated, updatedOn, verified,
                rdmDeviceModel)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<QString> name;
        Arg<std::optional<DateTime>> createdOn;
        Arg<std::optional<std::int64_t>> activeProfileId;
        Arg<std::optional<std::int64_t>> parentFixtureId;
        Arg<std::optional<std::int64_t>> brandId;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<int>> startingDmxAddress;
        Arg<std::optional<std::int64_t>> patchId;
        Arg<std::optional<int>> universe;
        Arg<std::optional<QString>> uniqueDmxId;
        Arg<std::optional<QString>> deviceMac;
        Arg<bool> isDeprecated;
        Arg<std::optional<DateTime>> updatedOn;
        Arg<std::optional<int>> rdmDeviceModel;
    };
    // shared and verified have no entry in CopyWithArgs and carry over from this record. createdOn
    // does have one, so the creation time of an existing row can be put back after a conversion
    // has stamped a new one.
    FixtureSnapshot copyWith(const CopyWithArgs& a) const {
        FixtureSnapshot c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.name.applyTo(c.name);
        a.createdOn.applyTo(c.createdOn);
        a.activeProfileId.applyTo(c.activeProfileId);
        a.parentFixtureId.applyTo(c.parentFixtureId);
        a.brandId.applyTo(c.brandId);
        a.createdById.applyTo(c.createdById);
        a.startingDmxAddress.applyTo(c.startingDmxAddress);
        a.patchId.applyTo(c.patchId);
        a.universe.applyTo(c.universe);
        a.uniqueDmxId.applyTo(c.uniqueDmxId);
        a.deviceMac.applyTo(c.deviceMac);
        a.isDeprecated.applyTo(c.isDeprecated);
        a.updatedOn.applyTo(c.updatedOn);
        a.rdmDeviceModel.applyTo(c.rdmDeviceModel);
        return c;
    }
};

struct FixtureToSnapshot {
    // createdOn is the present time in UTC; brandId and rdmDeviceModel are none.
    static FixtureSnapshot toSnapshot(const Fixture& f);
};
// Short form for callers, resolved by argument type next to the toSnapshot overloads for other
// models.
inline FixtureSnapshot toSnapshot(const Fixture& f) {
    return FixtureToSnapshot::toSnapshot(f);
}

} // namespace kl
