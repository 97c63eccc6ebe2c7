/*
 * Builds fixtures from JSON maps, writes them out in two shapes, and copies, searches and compares
 * them. Both fromMap and cloneWithUpdate settle the start address first and then re-address the
 * active profile from it, so code that changes startingDmxAddress directly must re-address the
 * profile as well. The constructor leaves node and port at their defaults, and those two methods
 * fill them in afterwards. Equality comes in two strengths: operator== rests on hashCode, while
 * sameFields compares the stored fields one by one.
 */
#include "Models/Data/fixture.h"

namespace kl {

namespace kj = kl::json;

// Stamps updatedOn with the current UTC time; a caller that knows the real time must overwrite it
// after construction.
Fixture::Fixture(int id, QString name, std::optional<QString> uniqueDmxId, QString brandName,
                 std::optional<int> universe, std::optional<int> startingDmxAddress,
                 std::optional<FixtureProfile> activeProfile,
                 std::vector<FixtureProfile> profileList, std::shared_ptr<Fixture> parentFixture,
                 FixtureOptions o)
    : id(id), name(std::move(name)), parentFixture(std::move(parentFixture)),
      uniqueDmxId(std::move(uniqueDmxId)), brandName(std::move(brandName)), universe(universe),
      startingDmxAddress(startingDmxAddress), activeProfile(std::move(activeProfile)),
      profileList(std::move(profileList)), patchId(o.patchId), shared(o.shared),
      verified(o.verified), createdBy(std::move(o.createdBy)), updatedOn(DateTime::nowUtc()),
      deprecated(o.deprecated) {}

Fixture Fixture::fromMap(const Json& m) {
    kj::requireObject(m, "fixture");
    QString brandName = kj::get<QString>(m, "brandName", QString());
    // "brand" wins over "brandName" and may be plain text or a map with a "name". A map without a
    // usable name keeps the "brandName" value, and other types are rejected.
    if (const Json* b = kj::find(m, "brand"); b && !b->is_null()) {
        if (b->is_string()) {
            brandName = kj::as<QString>(*b, "brand");
        } else if (b->is_object()) {
            if (const Json* n = kj::find(*b, "name"); n && !n->is_null())
                brandName = kj::qTextOf(*n);
        } else {
            throw MapTypeError("brand", "String or Map", kj::typeName(*b));
        }
    }

    std::vector<FixtureProfile> profiles;
    if (const Json* list = kj::find(m, "profiles"); list && !list->is_null()) {
        if (!list->is_array()) throw MapTypeError("profiles", "List", kj::typeName(*list));
        profiles.reserve(list->size());
        for (const auto& e : *list)
            profiles.push_back(FixtureProfile::fromMap(e));
    }

    // A non-null "local_id" takes precedence over "id", and the result goes into id, not into
    // localId. With neither key the id is 0.
    int id = 0;
    if (kj::hasNonNull(m, "local_id"))
        id = kj::require<int>(m, "local_id");
    else
        id = kj::get<int>(m, "id", 0);

    // The parent is read by the same method, so a chain of nested parents is followed to its end.
    std::shared_ptr<Fixture> parent;
    if (const Json* p = kj::find(m, "parent_fixture"); p && !p->is_null())
        parent = std::make_shared<Fixture>(fromMap(*p));

    // A missing start address counts as 1, both for the fixture and for its active profile.
    const int start = kj::get<int>(m, "starting_dmx_address", 1);
    std::optional<FixtureProfile> active;
    if (const Json* a = kj::find(m, "active_profile"); a && !a->is_null()) {
        active = FixtureProfile::fromMap(*a);
        // The channel addresses follow the fixture's start address, whatever addresses the stored
        // profile carried.
        active->setDMXAddress(start);
    }

    FixtureOptions o;
    o.patchId = kj::getOpt<int>(m, "patch_id");
    // An absent "shared" gives false here, although FixtureOptions on its own starts with true.
    o.shared = kj::get<bool>(m, "shared", false);
    o.verified = kj::get<bool>(m, "verified", false);
    o.deprecated = kj::get<bool>(m, "deprecated", false);
    o.createdBy = kj::getOpt<QString>(m, "created_by_id");

    Fixture f(id, kj::get<QString>(m, "name", QString()), kj::getOpt<QString>(m, "unique_dmx_id"),
              brandName, kj::get<int>(m, "universe", 0), start, std::move(active),
              std::move(profiles), std::move(parent), o);
    // Without a "device_mac" the fixture keeps the broadcast address, meaning that it is bound to
    // no node.
    if (auto mac = kj::getOpt<QString>(m, "device_mac")) f.deviceMac = Mac::fromString(*mac);
    f.devicePortIndex = kj::getOpt<int>(m, "device_port_index");
    if (auto t = kj::getDateTime(m, "updated_on")) f.updatedOn = *t;
    return f;
}

// Wraps the active profile and the brand in "data" objects, the brand with a conflict rule that
// updates its name. The parent is reduced to its id, and the fixture's own id, creator and update
// time are not written.
Json Fixture::toJSONMap() const {
    Json j = Json::object();
    j["name"] = name.toStdString();
    j["active_profile"] =
        activeProfile ? Json{{"data", activeProfile->toJSONMap()}} : Json(nullptr);
    Json brand = Json::object();
    brand["data"] = Json{{"name", brandName.toStdString()}};
    brand["on_conflict"] = Json{{"constraint", "brands_name_key"}, {"update_columns", "name"}};
    j["brand"] = std::move(brand);
    j["brand_name"] = brandName.toStdString();
    j["patch_id"] = kj::toJson(patchId);
    j["parent_fixture_id"] = parentFixture ? Json(parentFixture->id) : Json(nullptr);
    j["profiles"] = fixtureProfileListToJSONMap(profileList);
    j["unique_dmx_id"] = kj::toJson(uniqueDmxId);
    j["starting_dmx_address"] = kj::toJson(startingDmxAddress);
    j["universe"] = kj::toJson(universe);
    j["shared"] = shared;
    j["verified"] = verified;
    j["deprecated"] = deprecated;
    j["device_mac"] = deviceMac.toString().toStdString();
    j["device_port_index"] = kj::toJson(devicePortIndex);
    return j;
}

// Flat counterpart of toJSONMap: the brand is plain text and the parent is nested in full, both
// forms that fromMap accepts. The update time is not written, so a fixture read back from this map
// gets the time of reading.
Json Fixture::toDatabaseMap() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name.toStdString();
    j["active_profile"] = activeProfile ? activeProfile->toDatabaseMap() : Json(nullptr);
    j["brand"] = brandName.toStdString();
    j["device_mac"] = deviceMac.toString().toStdString();
    j["device_port_index"] = kj::toJson(devicePortIndex);
    j["parent_fixture"] = parentFixture ? parentFixture->toDatabaseMap() : Json(nullptr);
    j["patch_id"] = kj::toJson(patchId);
    j["profiles"] = fixtureProfileListToDatabaseMap(profileList);
    j["starting_dmx_address"] = kj::toJson(startingDmxAddress);
    j["unique_dmx_id"] = kj::toJson(uniqueDmxId);
    j["universe"] = kj::toJson(universe);
    j["shared"] = shared;
    j["verified"] = verified;
    j["deprecated"] = deprecated;
    return j;
}

// Starts from the current values and lays the given ones over them. An empty field means "keep",
// so optional values such as patchId or universe can be replaced here but not reset to none.
Fixture Fixture::cloneWithUpdate(const FixtureUpdate& u) const {
    std::optional<FixtureProfile> active =
        u.activeProfile
            ? u.activeProfile
            : (activeProfile ? std::optional(activeProfile->cloneWithUpdate({})) : std::nullopt);
    const std::optional<int> start = u.startingAddress ? u.startingAddress : startingDmxAddress;
    // Runs even when only the profile was replaced, so that a new profile takes over the fixture's
    // position. With no start address the channels are laid out from 1 while startingDmxAddress
    // itself stays empty.
    if (active) active->setDMXAddress(start.value_or(1));

    // A parent passed in the update is shared with the caller; only the existing parent is
    // deep-copied.
    std::shared_ptr<Fixture> parent =
        u.parentFixture
            ? u.parentFixture
            : (parentFixture ? std::make_shared<Fixture>(parentFixture->cloneWithUpdate({}))
                             : nullptr);
    FixtureOptions o;
    o.shared = u.shared.value_or(shared);
    o.verified = u.verified.value_or(verified);
    o.patchId = u.patchId ? u.patchId : patchId;
    o.createdBy = u.createdBy ? u.createdBy : createdBy;
    o.deprecated = u.deprecated.value_or(deprecated);

    Fixture f(u.id.value_or(id), u.name.value_or(name), u.uniqueDMXID ? u.uniqueDMXID : uniqueDmxId,
              u.brandName.value_or(brandName), u.universe ? u.universe : universe, start,
              std::move(active), u.profileList.value_or(profileList), std::move(parent), o);
    f.deviceMac = u.deviceMAC.value_or(deviceMac);
    f.devicePortIndex = u.devicePortIndex ? u.devicePortIndex : devicePortIndex;
    f.updatedOn = u.updatedOn.value_or(updatedOn);
    return f;
}

std::vector<int> Fixture::getDMXAddressesOfChannelWithName(const QString& channelName,
                                                           bool pixelGroups) const {
    std::vector<int> out;
    if (!activeProfile) return out;
    // Channel names get the same lowercasing and trimming below, so case and outer blanks do not
    // affect the match.
    const QString n = channelName.toLower().trimmed();
    // Either synonym becomes a pattern for both words. Other names are escaped, so that characters
    // such as "(" or "+" in them are matched literally.
    const QString pattern = (n == QLatin1String("intensity") || n == QLatin1String("dimmer"))
                                ? QStringLiteral("(?:intensity|dimmer)")
                                : QRegularExpression::escape(n);
    const QRegularExpression re = channelNameMatcher(pattern, pixelGroups);
    for (const auto& c : activeProfile->channels) {
        // A channel without an address has nothing to report and is skipped, so the result can be
        // shorter than the number of matching channels.
        if (!c.DMXAddress) continue;
        if (re.match(c.name.toLower().trimmed()).hasMatch()) out.push_back(*c.DMXAddress);
    }
    return out;
}

Fixture Fixture::empty() {
    // uniqueDmxId receives a string without text, not an absent value, so has_value() is true on
    // the placeholder.
    return Fixture(0, QStringLiteral("None"), QString(), QString(), 0, 0, std::nullopt, {},
                   nullptr);
}

// Port, shared, verified, creator, update time and localId stay out. Two fixtures that differ only
// in those are equal under operator==, so use sameFields to detect such edits.
std::size_t Fixture::hashCode() const {
    std::size_t seed = 0;
    hashCombine(seed, hashOf(id));
    hashCombine(seed, hashOf(name));
    hashCombine(seed, parentFixture ? parentFixture->hashCode() : 0u);
    hashCombine(seed, hashOf(uniqueDmxId));
    hashCombine(seed, hashOf(brandName));
    hashCombine(seed, hashOf(universe));
    hashCombine(seed, hashOf(startingDmxAddress));
    hashCombine(seed, activeProfile ? activeProfile->hashCode() : 0u);
    hashCombine(seed, profileList.empty() ? 0u : hashOf(profileList));
    hashCombine(seed, deviceMac.hashCode());
    hashCombine(seed, hashOf(patchId));
    hashCombine(seed, hashOf(deprecated));
    return seed;
}

// The profile counts are compared here so that the loop at the end can index both lists.
bool Fixture::sameFields(const Fixture& o) const {
    if (id != o.id || name != o.name || uniqueDmxId != o.uniqueDmxId || brandName != o.brandName ||
        universe != o.universe || startingDmxAddress != o.startingDmxAddress ||
        deviceMac != o.deviceMac || devicePortIndex != o.devicePortIndex || patchId != o.patchId ||
        shared != o.shared || verified != o.verified || createdBy != o.createdBy ||
        updatedOn != o.updatedOn || deprecated != o.deprecated || localId != o.localId ||
        profileList.size() != o.profileList.size())
        return false;
    // Presence must agree before the contents are compared; otherwise the next line could
    // dereference a null parent.
    if (bool(parentFixture) != bool(o.parentFixture)) return false;
    if (parentFixture && !parentFixture->sameFields(*o.parentFixture)) return false;
    if (activeProfile.has_value() != o.activeProfile.has_value()) return false;
    if (activeProfile && !activeProfile->sameFields(*o.activeProfile)) return false;
    // Profiles are compared by position, so the same profiles in another order count as a
    // difference.
    for (std::size_t i = 0; i < profileList.size(); ++i)
        if (!profileList[i].sameFields(o.profileList[i])) return false;
    return true;
}

QString Fixture::toString() const {
    // Concatenated rather than arg()-chained: names are user text and may hold "%1".
    return QStringLiteral("Fixture ") + QString::number(id) + QStringLiteral(": ") + brandName +
           QStringLiteral(" ") + name + QStringLiteral(" has ") +
           QString::number(profileList.size()) + QStringLiteral(" profiles.") +
           QStringLiteral(" Current Profile = ") +
           (activeProfile ? activeProfile->name : QStringLiteral("null")) +
           QStringLiteral(", Current Patch ID = ") +
           (patchId ? QString::number(*patchId) : QStringLiteral("null"));
}

} // namespace kl
