/*
 * Turns live fixture groups and patches into flat records, replacing member objects with lists of
 * their local ids in the same order.
 */
#include "Models/Data/flat/fixture_group_snapshot.h"

namespace kl {

FixtureGroupSnapshot FixtureGroupToSnapshot::toSnapshot(const FixtureGroup& g) {
    std::vector<std::int64_t> ids;
    ids.reserve(g.fixtures.size());
    // Null entries are skipped, so fixtures 4, null, 9 give the ids 4 and 9. A group without
    // fixtures yields an empty list, not none.
    for (const auto& f : g.fixtures)
        if (f) ids.push_back(f->id);
    return FixtureGroupSnapshot{.localId = g.id,
                                .name = g.name,
                                .patchLocalId = g.patchId,
                                .updatedOn = g.updatedOn,
                                .fixtureIds = std::move(ids)};
}

PatchSnapshot PatchToSnapshot::toSnapshot(const Patch& p) {
    std::vector<std::int64_t> fixtureIds;
    fixtureIds.reserve(p.fixtures.size());
    for (const auto& f : p.fixtures)
        if (f) fixtureIds.push_back(f->id);
    std::vector<std::int64_t> groupIds;
    groupIds.reserve(p.fixtureGroups.size());
    for (const auto& g : p.fixtureGroups)
        groupIds.push_back(g.id);
    // serverId and createdById are not named here and so keep their default of none. The id lists
    // are moved and must not be read after this.
    return PatchSnapshot{.localId = p.id,
                         .name = p.name,
                         .createdOn = DateTime::nowUtc(),
                         .updatedOn = p.updatedOn,
                         .fixtureIds = std::move(fixtureIds),
                         .fixtureGroupIds = std::move(groupIds)};
}

} // namespace kl
