/*
 * Defines plain records for a fixture group, a patch and a brand, along with converters for the
 * first two. Membership is recorded as local ids, so the members themselves have to be stored
 * separately. The free toSnapshot overloads pick the right converter from the argument's type.
 */
#pragma once
// Flat records of a stored fixture group, patch and brand; members as lists of local ids.

#include "Models/Data/fixture_group.h"
#include "Models/Data/flat/snapshot_support.h"

namespace kl {

// The converter names the fields in declaration order, as designated initializers require, so keep
// both in step when adding or moving one.
struct FixtureGroupSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    std::int64_t patchLocalId = 0;
    std::optional<DateTime> updatedOn;
    // None and an empty list are different values: the converter always sets a list, while a
    // record built by hand starts with none.
    std::optional<std::vector<std::int64_t>> fixtureIds;

    KL_SNAPSHOT_BRACES(FixtureGroupSnapshot, localId, serverId, name, patchLocalId, updatedOn,
                       fixtureIds)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::int64_t> patchLocalId;
        Arg<std::optional<std::vector<std::int64_t>>> fixtureIds;
    };
    // name and updatedOn have no entry in CopyWithArgs, so changing the members through a copy
    // leaves the old update time in place.
    FixtureGroupSnapshot copyWith(const CopyWithArgs& a) const {
        FixtureGroupSnapshot c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.patchLocalId.applyTo(c.patchLocalId);
        a.fixtureIds.applyTo(c.fixtureIds);
        return c;
    }
};

// Lists fixtures and groups side by side; which fixture belongs to which group is held in the
// fixtureIds of each FixtureGroupSnapshot.
struct PatchSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;
    std::optional<std::vector<std::int64_t>> fixtureIds;
    std::optional<std::vector<std::int64_t>> fixtureGroupIds;

    KL_SNAPSHOT(PatchSnapshot, localId, serverId, name, createdById, createdOn, updatedOn,
                fixtureIds, fixtureGroupIds)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<QString> name;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<DateTime>> updatedOn;
        Arg<std::optional<std::vector<std::int64_t>>> fixtureIds;
        Arg<std::optional<std::vector<std::int64_t>>> fixtureGroupIds;
    };
    // createdOn has no entry in CopyWithArgs. Since the converter stamps it anew on each call, a
    // caller that wants to keep an earlier creation time has to assign the field on the result
    // directly.
    PatchSnapshot copyWith(const CopyWithArgs& a) const {
        PatchSnapshot c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.name.applyTo(c.name);
        a.createdById.applyTo(c.createdById);
        a.updatedOn.applyTo(c.updatedOn);
        a.fixtureIds.applyTo(c.fixtureIds);
        a.fixtureGroupIds.applyTo(c.fixtureGroupIds);
        return c;
    }
};

struct BrandSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    std::optional<DateTime> updatedOn;
    std::optional<int> estaManufacturerCode;

    KL_SNAPSHOT(BrandSnapshot, localId, serverId, name, updatedOn, estaManufacturerCode)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
    };
    // Only localId can be exchanged; name, serverId, updatedOn and the manufacturer code carry
    // over.
    BrandSnapshot copyWith(const CopyWithArgs& a) const {
        BrandSnapshot c = *this;
        a.localId.applyTo(c.localId);
        return c;
    }
};

struct FixtureGroupToSnapshot {
    static FixtureGroupSnapshot toSnapshot(const FixtureGroup& g);
};
struct PatchToSnapshot {
    // createdOn is the present time in UTC; the selected group is not among the group ids.
    static PatchSnapshot toSnapshot(const Patch& p);
};
// Lets callers write toSnapshot(x) for a group or a patch without naming the converter struct.
inline FixtureGroupSnapshot toSnapshot(const FixtureGroup& g) {
    return FixtureGroupToSnapshot::toSnapshot(g);
}
inline PatchSnapshot toSnapshot(const Patch& p) {
    return PatchToSnapshot::toSnapshot(p);
}

} // namespace kl
