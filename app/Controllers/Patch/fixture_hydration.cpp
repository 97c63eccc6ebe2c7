#include "Controllers/Patch/fixture_hydration.h"

#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Patch/patch_rules.h"

#include <functional>
#include <unordered_map>

namespace kl {

namespace {

// Where a fixture's brand, profiles and library fixture are found: one query each in a job
// that hydrates one fixture, or tables read once for a whole patch.
struct FixtureSources {
    std::function<std::optional<QString>(std::int64_t brandId)> brandName;
    std::function<std::vector<FixtureProfile>(std::int64_t fixtureId)> profilesOf;
    std::function<std::optional<FixtureProfile>(std::int64_t profileId)> profile;
    std::function<std::optional<FixtureSnapshot>(std::int64_t fixtureId)> fixture;
};

FixturePtr build(const FixtureSources& src, const FixtureSnapshot& s, std::set<std::int64_t> seen) {
    seen.insert(s.localId);
    QString brand = kUnknownBrand;
    if (s.brandId)
        if (auto b = src.brandName(*s.brandId)) brand = std::move(*b);

    std::vector<FixtureProfile> profiles;
    if (s.localId != -1) profiles = src.profilesOf(s.localId);

    std::optional<FixtureProfile> active;
    if (s.activeProfileId)
        if ((active = src.profile(*s.activeProfileId)))
            active->setDMXAddress(s.startingDmxAddress.value_or(1));

    FixturePtr parent;
    if (s.parentFixtureId && !seen.count(*s.parentFixtureId))
        if (const auto p = src.fixture(*s.parentFixtureId)) parent = build(src, *p, seen);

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

} // namespace

FixturePtr hydrateFixtureIn(const ShowStore& st, const FixtureSnapshot& s,
                            std::set<std::int64_t> seen) {
    const FixtureSources src{
        .brandName = [&](std::int64_t id) -> std::optional<QString> {
            if (const auto b = onWorker(st.brands->getById(id))) return b->name;
            return std::nullopt;
        },
        .profilesOf =
            [&](std::int64_t fixtureId) {
                std::vector<FixtureProfile> out;
                for (const auto& p : onWorker(st.profiles->getAll()))
                    if (p.fixtureLocalId == fixtureId) out.push_back(p.toFixtureProfile());
                return out;
            },
        .profile = [&](std::int64_t id) -> std::optional<FixtureProfile> {
            if (const auto p = onWorker(st.profiles->getById(id))) return p->toFixtureProfile();
            return std::nullopt;
        },
        .fixture = [&](std::int64_t id) { return onWorker(st.fixtures->getById(id)); },
    };
    return build(src, s, std::move(seen));
}

std::optional<FixturePtr> hydrateFixtureByIdIn(const ShowStore& st, std::int64_t localId) {
    const auto s = onWorker(st.fixtures->getById(localId));
    if (!s) return std::nullopt;
    return hydrateFixtureIn(st, *s);
}

std::vector<FixturePtr> hydrateFixturesOfPatchIn(const ShowStore& st, std::int64_t patchId) {
    // Each table read once for the whole patch: a query per fixture, and the profiles table
    // read whole for each, made a patch of 2,000 fixtures take seconds to open.
    std::unordered_map<std::int64_t, QString> brands;
    for (auto& b : onWorker(st.brands->getAll()))
        brands.emplace(b.localId, std::move(b.name));
    const auto profileRows = onWorker(st.profiles->getAll());
    ProfileIndex profiles(profileRows);
    const auto fixtureRows = onWorker(st.fixtures->getAll());
    std::unordered_map<std::int64_t, const FixtureSnapshot*> fixtureById;
    for (const auto& f : fixtureRows)
        fixtureById.emplace(f.localId, &f);
    const FixtureSources src{
        .brandName = [&](std::int64_t id) -> std::optional<QString> {
            if (auto it = brands.find(id); it != brands.end()) return it->second;
            return std::nullopt;
        },
        .profilesOf = [&](std::int64_t fixtureId) { return profiles.ofFixture(fixtureId); },
        .profile = [&](std::int64_t id) { return profiles.byId(id); },
        .fixture = [&](std::int64_t id) -> std::optional<FixtureSnapshot> {
            if (auto it = fixtureById.find(id); it != fixtureById.end()) return *it->second;
            return std::nullopt;
        },
    };
    std::vector<FixturePtr> out;
    for (const auto id : onWorker(st.patches->getFixtureIdsForPatch(patchId)))
        if (auto it = fixtureById.find(id); it != fixtureById.end())
            out.push_back(build(src, *it->second, {}));
    return out;
}

} // namespace kl
