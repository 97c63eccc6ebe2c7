/*
 * Builds fixture groups and patches from JSON, derives the channel lists that several fixtures
 * offer together, and compares the results. A patch reads and sorts its fixtures first and then
 * its groups, whose members are looked up by id and point to the patch's own fixtures. A change
 * made through one of those pointers is therefore seen by the patch and its groups alike. Common
 * channels are an intersection led by the first fixture, while the unique list is a union over the
 * fixtures. Hashes cover the identifying fields, and sameFields also covers times and local ids.
 */
#include "Models/Data/fixture_group.h"

#include <QSet>
#include <algorithm>

namespace kl {

namespace kj = kl::json;

namespace {
// The channel identity used by both list builders: "Red " and "red" are one channel.
QString key(const FixtureProfileChannel& c) {
    return c.name.toLower().trimmed();
}

// The list length goes into the seed, and a null member adds 0 in its place instead of being
// skipped.
std::size_t fixturesHash(const std::vector<FixturePtr>& fixtures) {
    std::size_t seed = 0x2545f491ULL + fixtures.size();
    for (const auto& f : fixtures)
        hashCombine(seed, f ? f->hashCode() : 0u);
    return seed;
}

bool sameFixtures(const std::vector<FixturePtr>& a, const std::vector<FixturePtr>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The same object, or null on both sides, needs no field comparison. After this line a
        // single null means a difference.
        if (a[i] == b[i]) continue;
        if (!a[i] || !b[i] || !a[i]->sameFields(*b[i])) return false;
    }
    return true;
}

bool sameChannels(const std::vector<FixtureProfileChannel>& a,
                  const std::vector<FixtureProfileChannel>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].sameFields(b[i])) return false;
    return true;
}
} // namespace

std::vector<FixtureProfileChannel>
buildCommonChannelListFromFixtureList(const std::vector<FixturePtr>& fixtures) {
    std::vector<FixtureProfileChannel> out;
    // The first fixture leads: if it is null or has no active profile the result is empty,
    // whatever the others offer.
    if (fixtures.empty() || !fixtures.front() || !fixtures.front()->activeProfile) return out;
    std::vector<QSet<QString>> others;
    for (std::size_t i = 1; i < fixtures.size(); ++i) {
        // A later fixture without a profile is left out of the test and so does not narrow the
        // result.
        if (!fixtures[i] || !fixtures[i]->activeProfile) continue;
        QSet<QString> names;
        for (const auto& c : fixtures[i]->activeProfile->channels)
            names.insert(key(c));
        others.push_back(std::move(names));
    }
    // Order and channel data, addresses included, come from the first fixture. With Dimmer, Red,
    // Pan there and red, dimmer in a second one, the result is Dimmer, Red.
    for (const auto& c : fixtures.front()->activeProfile->channels) {
        const QString k = key(c);
        bool everywhere = true;
        for (const auto& names : others)
            if (!names.contains(k)) {
                everywhere = false;
                break;
            }
        if (everywhere) out.push_back(c);
    }
    return out;
}

std::vector<FixtureProfileChannel>
buildUniqueChannelListFromFixtureList(const std::vector<FixturePtr>& fixtures) {
    std::vector<FixtureProfileChannel> out;
    // Maps a channel key to its index in out; an index stays valid when out grows and reallocates,
    // which a pointer would not.
    QHash<QString, std::size_t> at;
    for (const auto& f : fixtures) {
        if (!f || !f->activeProfile) continue;
        for (const auto& c : f->activeProfile->channels) {
            const QString k = key(c);
            auto it = at.constFind(k);
            if (it == at.constEnd()) {
                at.insert(k, out.size());
                out.push_back(c);
            } else {
                // A repeated name keeps its first position but takes the later channel's data.
                // Dimmer at 1 and Red at 2, followed by Red at 10 and Pan at 11, give Dimmer 1,
                // Red 10, Pan 11.
                out[*it] = c;
            }
        }
    }
    return out;
}

// ---- FixtureGroup ----

FixtureGroup::FixtureGroup(int id, QString name, std::vector<FixturePtr> fixtures,
                           std::vector<FixtureProfileChannel> commonChannels, int patchId,
                           std::optional<DateTime> updatedOn, std::optional<int> localId)
    : id(id), name(std::move(name)), fixtures(std::move(fixtures)),
      commonChannels(std::move(commonChannels)), patchId(patchId),
      updatedOn(updatedOn ? *updatedOn : DateTime::nowUtc()), localId(localId) {}

// With allFixtures the members are shared pointers into that list; without it each entry is read
// into a new fixture of its own.
FixtureGroup FixtureGroup::fromMap(const Json& m, const std::vector<FixturePtr>* allFixtures) {
    kj::requireObject(m, "fixture group");
    std::vector<FixturePtr> members;
    if (const Json* list = kj::find(m, "fixtures"); list && !list->is_null()) {
        if (!list->is_array()) throw MapTypeError("fixtures", "List", kj::typeName(*list));
        for (const auto& e : *list) {
            if (!e.is_object()) throw MapTypeError("fixtures", "Map", kj::typeName(e));
            if (allFixtures) {
                const auto fid = kj::getOpt<int>(e, "fixture_id");
                auto it =
                    std::find_if(allFixtures->begin(), allFixtures->end(),
                                 [&](const FixturePtr& f) { return f && fid && f->id == *fid; });
                // An entry whose "fixture_id" is absent or not in the list is dropped without an
                // error, so a group can end up with fewer members than were stored.
                if (it != allFixtures->end()) members.push_back(*it);
            } else {
                // The fixture may sit under a "fixture" key or be the entry itself; a null under
                // that key also selects the entry.
                const Json* inner = kj::find(e, "fixture");
                members.push_back(Fixture::sharedFromMap(inner && !inner->is_null() ? *inner : e));
            }
        }
    }
    std::vector<FixtureProfileChannel> common;
    // A stored list is taken as it stands, even an empty one. Only an absent or null entry makes
    // the group derive its channels from the members.
    if (const Json* cc = kj::find(m, "commonChannels"); cc && !cc->is_null()) {
        if (!cc->is_array()) throw MapTypeError("commonChannels", "List", kj::typeName(*cc));
        for (const auto& c : *cc)
            common.push_back(FixtureProfileChannel::fromMap(c));
    } else {
        common = buildCommonChannelListFromFixtureList(members);
    }
    return FixtureGroup(kj::get<int>(m, "id", 0), kj::get<QString>(m, "name", QString()),
                        std::move(members), std::move(common), kj::get<int>(m, "patch_id", 0),
                        kj::getDateTime(m, "updated_on"));
}

FixtureGroup FixtureGroup::copyWithMap(const FixtureGroupUpdate& u) const {
    // Copies the pointers only, so the new group shares its fixtures with this one.
    std::vector<FixturePtr> members = u.fixtures.value_or(fixtures);
    // Derived afresh even when the members are unchanged, so a channel list that came from a
    // stored map is not carried over.
    auto common = buildCommonChannelListFromFixtureList(members);
    return FixtureGroup(u.id.value_or(id), u.name.value_or(name), std::move(members),
                        std::move(common), u.patchId.value_or(patchId),
                        u.updatedOn.value_or(updatedOn), u.localId ? u.localId : localId);
}

// Addresses come in member order, then in channel order. Fixtures patched to the same address each
// contribute it, so duplicates can occur.
std::vector<int> FixtureGroup::getDMXAddressesOfChannelsWithName(const QString& channelName,
                                                                 bool pixelGroups) const {
    std::vector<int> out;
    for (const auto& f : fixtures) {
        if (!f) continue;
        const auto a = f->getDMXAddressesOfChannelWithName(channelName, pixelGroups);
        out.insert(out.end(), a.begin(), a.end());
    }
    return out;
}

// updatedOn and localId are left out, so a new time stamp alone does not change the hash.
std::size_t FixtureGroup::hashCode() const {
    std::size_t seed = 0;
    hashCombine(seed, hashOf(id));
    hashCombine(seed, hashOf(name));
    hashCombine(seed, fixturesHash(fixtures));
    hashCombine(seed, hashOf(commonChannels));
    hashCombine(seed, hashOf(patchId));
    return seed;
}

bool FixtureGroup::sameFields(const FixtureGroup& o) const {
    // The plain fields come first, so the walk through fixtures and channels runs only when they
    // agree.
    return id == o.id && name == o.name && patchId == o.patchId && updatedOn == o.updatedOn &&
           localId == o.localId && sameFixtures(fixtures, o.fixtures) &&
           sameChannels(commonChannels, o.commonChannels);
}

QString FixtureGroup::toString() const {
    return name + QStringLiteral(" ") + QString::number(id) + QStringLiteral("  has ") +
           QString::number(fixtures.size()) + QStringLiteral(" fixtures.");
}

// ---- Patch ----

Patch::Patch(QString name, std::vector<FixturePtr> fixtures, int id, PatchOptions o)
    : name(std::move(name)), id(id), fixtures(std::move(fixtures)),
      lastChannelValues(std::move(o.lastChannelValues)),
      selectedFixtureGroup(std::move(o.selectedFixtureGroup)),
      fixtureGroups(std::move(o.fixtureGroups)), updatedOn(DateTime::nowUtc()), localId(o.localId) {
}

Patch Patch::fromMap(const Json& m) {
    kj::requireObject(m, "patch");
    std::vector<FixturePtr> fixtures;
    if (const Json* list = kj::find(m, "fixtures"); list && !list->is_null()) {
        if (!list->is_array()) throw MapTypeError("fixtures", "List", kj::typeName(*list));
        fixtures.reserve(list->size());
        for (const auto& e : *list)
            fixtures.push_back(Fixture::sharedFromMap(e));
    }
    // Text order by UTF-16 code units, case-sensitive.
    std::stable_sort(fixtures.begin(), fixtures.end(),
                     [](const FixturePtr& a, const FixturePtr& b) {
                         // No null test is needed because every entry was just made by
                         // sharedFromMap. Fixtures of equal name keep their stored order.
                         return QString::compare(a->name, b->name, Qt::CaseSensitive) < 0;
                     });

    std::vector<FixtureGroup> groups;
    if (const Json* list = kj::find(m, "fixture_groups"); list && !list->is_null()) {
        if (!list->is_array()) throw MapTypeError("fixture_groups", "List", kj::typeName(*list));
        // Must come after the fixtures are read, since the group finds its members in this list by
        // id.
        for (const auto& e : *list)
            groups.push_back(FixtureGroup::fromMap(e, &fixtures));
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const FixtureGroup& a, const FixtureGroup& b) {
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });

    PatchOptions o;
    // The preselected group exists only if the first fixture in name order has an active profile,
    // as the common list would otherwise be empty. It takes its own copy of the pointers, so this
    // has to happen before fixtures is moved into the patch.
    if (!fixtures.empty() && fixtures.front()->activeProfile) {
        o.selectedFixtureGroup = FixtureGroup(0, QStringLiteral("All Fixtures"), fixtures,
                                              buildCommonChannelListFromFixtureList(fixtures), 0);
    }
    // An empty list rather than none: a patch read from a map has a value here from the start.
    o.lastChannelValues = std::vector<int>{};
    o.fixtureGroups = std::move(groups);
    Patch p(kj::get<QString>(m, "name", QStringLiteral("Unnamed Patch")), std::move(fixtures),
            kj::get<int>(m, "id", 0), std::move(o));
    // Replaces the construction time set by the constructor; without a stored time that one
    // remains.
    if (auto t = kj::getDateTime(m, "updated_on")) p.updatedOn = *t;
    return p;
}

Patch Patch::emptyPatch(std::optional<int> id) {
    return Patch(QStringLiteral("Empty Patch"), {}, id.value_or(0));
}

// Offers each channel name found in at least one fixture, unlike the group preselected by fromMap,
// which holds the common ones. The two also differ in id, -1 here and 0 there, and this one
// carries the patch's id.
FixtureGroup Patch::toFixtureGroup() const {
    return FixtureGroup(-1, QStringLiteral("All Fixtures"), fixtures,
                        buildUniqueChannelListFromFixtureList(fixtures), id);
}

// Last channel values, the selected group, the update time and localId do not enter, so changing
// the selection leaves the hash as it was.
std::size_t Patch::hashCode() const {
    std::size_t seed = 0;
    hashCombine(seed, hashOf(name));
    hashCombine(seed, hashOf(id));
    hashCombine(seed, fixturesHash(fixtures));
    std::size_t groupsSeed = 0x2545f491ULL + fixtureGroups.size();
    for (const auto& g : fixtureGroups)
        hashCombine(groupsSeed, g.hashCode());
    hashCombine(seed, groupsSeed);
    return seed;
}

bool Patch::sameFields(const Patch& o) const {
    if (name != o.name || id != o.id || lastChannelValues != o.lastChannelValues ||
        updatedOn != o.updatedOn || localId != o.localId || !sameFixtures(fixtures, o.fixtures) ||
        fixtureGroups.size() != o.fixtureGroups.size())
        return false;
    if (selectedFixtureGroup.has_value() != o.selectedFixtureGroup.has_value()) return false;
    if (selectedFixtureGroup && !selectedFixtureGroup->sameFields(*o.selectedFixtureGroup))
        return false;
    // The group counts were found equal above, so one index serves both lists; the order of the
    // groups matters.
    for (std::size_t i = 0; i < fixtureGroups.size(); ++i)
        if (!fixtureGroups[i].sameFields(o.fixtureGroups[i])) return false;
    return true;
}

QString Patch::toString() const {
    return QStringLiteral("Patch Data({id: ") + QString::number(id) + QStringLiteral(", name: ") +
           name + QStringLiteral(", + fixture count:") + QString::number(fixtures.size()) +
           QStringLiteral("}");
}

} // namespace kl
