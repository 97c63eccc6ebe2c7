#include "Controllers/Patch/fixture_hydration.h"

#include "Controllers/Patch/patch_rules.h"

namespace kl {

FixturePtr hydrateFixtureIn(const ShowStore& st, const FixtureSnapshot& s,
                            std::set<std::int64_t> seen) {
    seen.insert(s.localId);
    QString brand = kUnknownBrand;
    if (s.brandId)
        if (const auto b = onWorker(st.brands->getById(*s.brandId))) brand = b->name;

    std::vector<FixtureProfile> profiles;
    if (s.localId != -1)
        for (const auto& p : onWorker(st.profiles->getAll()))
            if (p.fixtureLocalId == s.localId) profiles.push_back(p.toFixtureProfile());

    std::optional<FixtureProfile> active;
    if (s.activeProfileId)
        if (const auto p = onWorker(st.profiles->getById(*s.activeProfileId))) {
            active = p->toFixtureProfile();
            active->setDMXAddress(s.startingDmxAddress.value_or(1));
        }

    FixturePtr parent;
    if (s.parentFixtureId && !seen.count(*s.parentFixtureId))
        if (const auto p = onWorker(st.fixtures->getById(*s.parentFixtureId)))
            parent = hydrateFixtureIn(st, *p, seen);

    auto f = std::make_shared<Fixture>(int(s.localId), s.name, s.uniqueDmxId, brand, s.universe,
                                       s.startingDmxAddress, active, profiles, parent);
    if (s.patchId) f->patchId = int(*s.patchId);
    f->shared = s.shared;
    f->verified = s.verified;
    f->createdBy = s.createdById;
    f->deprecated = s.isDeprecated;
    f->deviceMac = macOrBroadcast(s.deviceMac, QStringLiteral("ConfigureFixture"));
    f->devicePortIndex = s.devicePortIndex;
    if (s.updatedOn) f->updatedOn = *s.updatedOn;
    return f;
}

std::optional<FixturePtr> hydrateFixtureByIdIn(const ShowStore& st, std::int64_t localId) {
    const auto s = onWorker(st.fixtures->getById(localId));
    if (!s) return std::nullopt;
    return hydrateFixtureIn(st, *s);
}

std::vector<FixturePtr> hydrateFixturesOfPatchIn(const ShowStore& st, std::int64_t patchId) {
    std::vector<FixturePtr> out;
    for (const auto id : onWorker(st.patches->getFixtureIdsForPatch(patchId)))
        if (auto f = hydrateFixtureByIdIn(st, id)) out.push_back(*f);
    return out;
}

} // namespace kl
