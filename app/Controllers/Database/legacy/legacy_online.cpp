// The older store's fixture and fixture group operations against the server, and the paths
// that save them back into its boxes. The boxes' patch view (legacy_online_cache.cpp) and the
// other kinds' deletes (legacy_online_deletes.cpp) are beside it.
#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_online_fields.h"

#include "Controllers/Database/legacy/legacy_online_steps.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_show_online.h"
#include "Controllers/Database/legacy/legacy_show_records.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_exception.h"
#include "Models/Data/online_writes.h"

#include <QPromise>

namespace kl {

namespace L = legacy;
namespace kj = json;

namespace {

// Log names by area: kFixtureSync for the save paths, kFixtures and kGroupQueries for the server
// requests, kFixtureCache for the conversions between records and models.
const QString kFixtureSync = QStringLiteral("FixtureSync");
const QString kFixtures = QStringLiteral("Fixtures");
const QString kFixtureCache = QStringLiteral("FixtureCache");
const QString kGroupQueries = QStringLiteral("FixtureGroupQueryController");

using legacy::net::fail;
using legacy::net::str;
using legacy::net::under;

using namespace legacy_fields;

// ---- requests ----

using legacy::net::errorOf;
using legacy::net::mutation;
using legacy::net::query;
using legacy::net::root;
using legacy::net::runSteps;
using legacy::net::send;
using legacy::net::Step;

// The id the server gave, which must be one: a create that answers no id has not happened.
int requireServerId(int id, const QString& what) {
    // The lowest id that passes is 1. Callers run this inside a continuation, so failing here
    // fails their future and the box is not re-keyed to an id that does not exist.
    if (id < 1) fail(what + QStringLiteral(": the server gave no id"));
    return id;
}

// A function-local static: the text is built on the first call and not during static
// initialization, so it does not depend on the order in which other files set up their own
// statics. The returned reference stays valid until the program ends.
const QString& shortFixture() {
    static const QString s = QStringLiteral("active_profile { ") + OnlineSelections::profile() +
                             QStringLiteral(" } brand { name } id device_mac verified name "
                                            "universe unique_dmx_id starting_dmx_address shared "
                                            "updated_on deprecated patch_id");
    return s;
}
// Used for reading one group by id. The members carry the full fixture selection because
// saveFixtureGroupOnline compares the answer with the group rebuilt from the box.
const QString& fullGroup() {
    static const QString s = QStringLiteral("name id patch_id fixtures { fixture { ") +
                             OnlineSelections::fixture() + QStringLiteral(" } fixture_id }");
    return s;
}
// Used for the answer of a group create, where replaceFixtureGroupInCache needs no more than the
// new id. The members therefore come with shortFixture, which has neither the profile list nor the
// parent.
const QString& shortGroup() {
    static const QString s = QStringLiteral("name id patch_id fixtures { fixture { ") +
                             shortFixture() + QStringLiteral(" } fixture_id }");
    return s;
}
// Writing the name over itself on a conflict lets an existing brand be linked to the new fixture
// instead of the insert failing on the unique name. Both create mutations splice this fragment in,
// so each of them has to declare $brand_name.
const char* const kBrandInsert =
    "brand: {data: {name: $brand_name}, on_conflict: {constraint: brands_name_key, "
    "update_columns: name}}";

} // namespace

// ---- conversions ----

namespace legacy {

// A linear scan that returns the first entry whose own id or local id is the given one. Because of
// the local id, a reference written before the server create still resolves afterwards: a fixture
// made as 900 and re-keyed to 41 is found under 41 and under 900. An absent id and 0 match
// nothing, since 0 stands for "no id" in these records.
std::optional<BoxKey> findRecord(const CacheBox& box, int type, std::optional<qint64> id) {
    if (!id || *id == 0) return std::nullopt;
    // Only brands have an id field of their own position; every other type passed here must keep
    // its id in field 0, which keyOfWritten and rekeyRecord count on as well.
    const int idField = type == brandType ? int(brand::id) : 0;
    const int localField = localIdFieldOf(type);
    for (const auto& [key, rec] : box.entries()) {
        if (rec.kind != BoxValue::Kind::record) continue;
        if (intOf(rec, idField) == *id) return key;
        // A negative field number means the type has no local id, and then the own id alone
        // decides.
        if (localField >= 0)
            if (auto l = optIntOf(rec, localField); l && *l == *id) return key;
    }
    return std::nullopt;
}

// Builds a map with the key names FixtureProfile::fromMap reads and leaves the construction to it.
// The record's local id is not put into the map, so whoever re-keys a profile later has to set
// localId first, as the profile step in saveFixtureOnline does.
FixtureProfile toProfile(const BoxValue& rec) {
    Json m = Json::object();
    m["id"] = intOf(rec, profile::id);
    m["name"] = str(textOf(rec, profile::name));
    m["index"] = intOf(rec, profile::index);
    m["color_mode"] = str(textOf(rec, profile::colorChannelMode));
    // fromProfile stores a missing creator as an empty text; here it becomes null again instead of
    // an empty creator id.
    const QString creator = textOf(rec, profile::createdBy);
    m["created_by_id"] = creator.isEmpty() ? Json(nullptr) : Json(str(creator));
    m["shared"] = boolOf(rec, profile::shared);
    m["verified"] = boolOf(rec, profile::verified);
    m["is_template"] = boolOf(rec, profile::isTemplate);
    // An empty text is no date, so the key is left out rather than handed on for parsing.
    if (!textOf(rec, profile::updatedOn).isEmpty())
        m["updated_on"] = str(textOf(rec, profile::updatedOn));
    m["channels"] = toJson(rec.items[profile::channels]);
    m["fixture"] = Json{{"name", str(textOf(rec, profile::fixtureName))}};
    m["fixture_id"] = kj::toJson(optInt(rec, profile::fixtureId));
    return FixtureProfile::fromMap(m);
}

// Rebuilds a fixture by following its references through the store: the active profile and the
// parent by id, own or local, and the profile list by box key. A missing active profile is logged
// and left unset. A list key without a record is skipped, so the resulting profileList can be
// shorter than the stored list.
Fixture toFixture(const CacheBoxStore& store, const BoxValue& rec, int depth) {
    namespace F = fixture;
    auto profiles = boxOf(store, profileType);
    auto fixtures = boxOf(store, fixtureType);
    std::optional<FixtureProfile> active;
    if (const auto id = optIntOf(rec, F::activeProfileId)) {
        if (auto key = findRecord(*profiles, profileType, id))
            active = toProfile(*profiles->get(*key));
        else
            Logs::error.print(QStringLiteral("Could not find active profile data in cache: ") +
                                  QString::number(*id),
                              under(kFixtureCache));
    }
    // Each level passes depth + 1, and from depth 4 on the parent stays null. A record that names
    // itself as its parent, started at depth 0, thus ends as four nested parents instead of
    // recursing without end.
    std::shared_ptr<Fixture> parent;
    // A parent chain deeper than a library template and its fixture is a loop in the data.
    if (depth < 4)
        if (auto key = findRecord(*fixtures, fixtureType, optIntOf(rec, F::parentFixtureId)))
            parent = std::make_shared<Fixture>(toFixture(store, *fixtures->get(*key), depth + 1));
    std::vector<FixtureProfile> list;
    for (const BoxKey& k : rec.items[F::profiles].keys())
        if (const BoxValue* p = profiles->get(k)) list.push_back(toProfile(*p));
    FixtureOptions o;
    const QString creator = textOf(rec, F::createdBy);
    if (!creator.isEmpty()) o.createdBy = creator;
    o.deprecated = boolOf(rec, F::deprecated);
    o.patchId = optInt(rec, F::patchId);
    o.shared = boolOf(rec, F::shared);
    o.verified = boolOf(rec, F::verified);
    Fixture f(int(intOf(rec, F::id)), textOf(rec, F::name), optTextOf(rec, F::uniqueDmxId),
              textOf(rec, F::brandName), optInt(rec, F::universe),
              optInt(rec, F::startingDmxAddress), std::move(active), std::move(list),
              std::move(parent), o);
    if (const auto mac = optTextOf(rec, F::deviceMac)) f.deviceMac = Mac::fromString(*mac);
    // An unreadable or empty date leaves the value the constructor set.
    if (auto t = DateTime::tryParse(str(textOf(rec, F::updatedOn)))) f.updatedOn = *t;
    // The start address belongs to the fixture and not to the profile record, so it is passed on
    // here, with 1, the first DMX address, when none is stored. It has to go to f.activeProfile,
    // because the local variable was moved into the fixture above.
    if (f.activeProfile) f.activeProfile->setDMXAddress(f.startingDmxAddress.value_or(1));
    return f;
}

// Members are held by box key, not by id, so a group stays intact when one of its fixtures gets a
// new id. Keys without a record are dropped without a message.
FixtureGroup toFixtureGroup(const CacheBoxStore& store, const BoxValue& rec) {
    namespace G = fixtureGroup;
    auto fixtures = boxOf(store, fixtureType);
    std::vector<FixturePtr> members;
    for (const BoxKey& k : rec.items[G::fixtures].keys())
        if (const BoxValue* f = fixtures->get(k))
            members.push_back(std::make_shared<Fixture>(toFixture(store, *f)));
    // The common channel list is not stored but worked out from the members. This must come before
    // the return statement, which moves the members away and would leave nothing to work it out
    // from.
    auto common = buildCommonChannelListFromFixtureList(members);
    return FixtureGroup(int(intOf(rec, G::id)), textOf(rec, G::name), std::move(members),
                        std::move(common), int(intOf(rec, G::patchId)),
                        DateTime::tryParse(str(textOf(rec, G::updatedOn))),
                        optInt(rec, G::localId));
}

// Each reference is converted on its own, so a fixture that sits in the patch and in two of its
// groups becomes three separate Fixture objects. A change to one of them does not show in the
// others.
Patch toPatch(const CacheBoxStore& store, const BoxValue& rec) {
    auto fixtures = boxOf(store, fixtureType);
    auto groups = boxOf(store, fixtureGroupType);
    std::vector<FixturePtr> members;
    for (const BoxKey& k : rec.items[patch::fixtures].keys())
        if (const BoxValue* f = fixtures->get(k))
            members.push_back(std::make_shared<Fixture>(toFixture(store, *f)));
    PatchOptions o;
    for (const BoxKey& k : rec.items[patch::fixtureGroups].keys())
        if (const BoxValue* g = groups->get(k))
            o.fixtureGroups.push_back(toFixtureGroup(store, *g));
    o.localId = optInt(rec, patch::localId);
    Patch p(textOf(rec, patch::name), std::move(members), int(intOf(rec, patch::id)), o);
    // Without a readable date the patch keeps the one its constructor gave it.
    if (auto t = DateTime::tryParse(str(textOf(rec, patch::updatedOn)))) p.updatedOn = *t;
    return p;
}

// Writes a profile into its record and returns the record as stored. Without rekey the record is
// looked up by p.id and an existing one keeps its id and local id. With rekey it is looked up by
// p.localId, the id from before the server create, and takes p.id as its own: id 57 with local id
// 900 finds the record known as 900 and leaves it with id 57 and local id 900.
BoxValue fromProfile(CacheBoxStore& store, const FixtureProfile& p, bool rekey) {
    // findRecord matches nothing for 0, so going on would store a second record next to the one
    // that was meant.
    if (rekey && p.localId && *p.localId == 0) fail(QStringLiteral("Error: profile.localId is 0"));
    auto box = boxOf(store, profileType);
    const auto key =
        findRecord(*box, profileType,
                   rekey ? (p.localId ? std::optional<qint64>(*p.localId) : std::nullopt)
                         : std::optional<qint64>(p.id));
    // An existing record is taken whole and changed field by field, so whatever is not assigned
    // below survives the put.
    BoxValue rec = key ? *box->get(*key) : emptyRecord(profileType);
    if (!key) {
        rec.items[profile::id] = BoxValue::integer(p.id);
        // Local id 0 means "none": findRecord never looks for 0, so it cannot be matched by
        // accident.
        setInt(rec, profile::localId, 0);
    } else if (rekey) {
        rec.items[profile::id] = BoxValue::integer(p.id);
        if (p.localId && *p.localId != 0) setInt(rec, profile::localId, *p.localId);
    }
    rec.items[profile::name] = BoxValue::text(p.name);
    rec.items[profile::index] = BoxValue::integer(p.index);
    rec.items[profile::colorChannelMode] = BoxValue::text(p.colorChannelMode);
    rec.items[profile::createdBy] = BoxValue::text(p.createdBy.value_or(QString()));
    rec.items[profile::shared] = BoxValue::boolean(p.shared);
    rec.items[profile::channels] = fromJson(p.channelsDocument());
    rec.items[profile::isTemplate] = BoxValue::boolean(p.isTemplate);
    rec.items[profile::fixtureName] = BoxValue::text(p.fixtureName);
    rec.items[profile::updatedOn] = BoxValue::text(p.updatedOn.toIso8601String());
    rec.items[profile::verified] = BoxValue::boolean(p.verified);
    setInt(rec, profile::fixtureId,
           p.fixtureId ? std::optional<qint64>(*p.fixtureId) : std::nullopt);
    if (key) {
        box->put(*key, rec);
    } else if (p.id > 0 && !box->get(BoxKey(quint32(p.id)))) {
        // A new record goes under its id, as the older versions stored profiles; never over
        // another record that sits under that key.
        box->put(BoxKey(quint32(p.id)), rec);
    } else {
        // The id is not usable as a key or the key is taken, so the box chooses one. The key is
        // not handed back, which is why fromFixture looks the record up again with keyOfWritten.
        box->add(rec);
    }
    if (rec.items[profile::id].i == 0) Logs::error.print("NO ID IN PROFILE CACHE");
    return rec;
}

// For use after the server has created the profile: p.id must already be the server's id and
// p.localId the id the box knew before. With the two unset or swapped the lookup would miss the
// existing record.
BoxValue rekeyProfile(CacheBoxStore& store, const FixtureProfile& p) {
    return fromProfile(store, p, true);
}

namespace {
// The key a written record sits under: the first record whose own id is `id`.
BoxKey keyOfWritten(const CacheBox& box, qint64 id) {
    // Only field 0 is compared, unlike in findRecord, so a record that merely has the number as
    // its local id is not taken for the one just written.
    for (const auto& [key, rec] : box.entries())
        if (rec.kind == BoxValue::Kind::record && rec.items[0].i == id) return key;
    // The id was read back from a stored record, so not finding it means the box and that record
    // disagree. Failing keeps a reference to the wrong key out of the list being built.
    fail(QStringLiteral("A written record is not in its box"));
}
} // namespace

// Stores a fixture together with the profiles it brings. The profiles go first, because the
// fixture record refers to its list by box key and to its active profile by id, and both are known
// only after those are written. On an existing record an empty profile list, an absent active
// profile or an absent parent leaves the stored reference as it is. The parent itself is not
// written, only referred to.
BoxValue fromFixture(CacheBoxStore& store, const Fixture& f, bool rekey) {
    namespace F = fixture;
    const LogArgs log{.name = kFixtureCache};
    // Taken from an empty fixture record so that the value has the kind the field expects;
    // clearing it leaves just the keys added below.
    BoxValue profiles = emptyRecord(fixtureType).items[F::profiles];
    profiles.keys().clear();
    auto profileBox = boxOf(store, profileType);
    // A fixture with a parent gets no profile list written; of its profiles only the active one is
    // stored.
    if (!f.parentFixture)
        for (const FixtureProfile& p : f.profileList) {
            const BoxValue written = fromProfile(store, p, rekey);
            profiles.keys().push_back(keyOfWritten(*profileBox, written.items[profile::id].i));
        }
    if (rekey && f.id == 0) fail(QStringLiteral("Error: fixture.id is 0"));
    auto box = boxOf(store, fixtureType);
    const auto key = findRecord(*box, fixtureType, f.id);
    std::optional<qint64> activeProfileId;
    if (f.activeProfile) {
        if (f.activeProfile->id == 0) Logs::error.print("activeProfileId not set in fixture", log);
        // The id is read back from the stored record and not taken from the object. If the object
        // still says 900 while the record already has id 57 and local id 900, the fixture must
        // refer to 57.
        activeProfileId = fromProfile(store, *f.activeProfile, rekey).items[profile::id].i;
    }
    std::optional<qint64> parentId;
    if (f.parentFixture) {
        if (f.parentFixture->id == 0) Logs::error.print("parentFixtureId not set in fixture", log);
        // The same holds for the parent: given by its local id, it is stored with the id its
        // record has now. A parent that is not in the box is logged and its given id is kept.
        if (auto pk = findRecord(*box, fixtureType, f.parentFixture->id)) {
            parentId = intOf(*box->get(*pk), F::id);
        } else {
            Logs::error.print(QStringLiteral("Couldn't find the parent for: ") + f.name +
                                  QStringLiteral(" -> ") + QString::number(f.id),
                              log);
            parentId = f.parentFixture->id;
        }
    }
    BoxValue rec = key ? *box->get(*key) : emptyRecord(fixtureType);
    if (!key) {
        rec.items[F::id] = BoxValue::integer(f.id);
        setInt(rec, F::activeProfileId, activeProfileId);
        rec.items[F::profiles] = profiles;
        setInt(rec, F::parentFixtureId, parentId);
        // A new fixture record starts with the same number as id and local id. When a later rekey
        // changes the id alone, the record can still be found under its first number.
        setInt(rec, F::localId, f.id);
    } else {
        // Without rekey the stored id stays, since the object may have been found through its
        // local id and still carry that number.
        if (rekey) rec.items[F::id] = BoxValue::integer(f.id);
        if (f.activeProfile) setInt(rec, F::activeProfileId, activeProfileId);
        // An empty list is taken as "no list given" and does not clear the stored one.
        if (!f.profileList.empty() && !f.parentFixture) rec.items[F::profiles] = profiles;
        if (f.parentFixture) setInt(rec, F::parentFixtureId, parentId);
    }
    rec.items[F::name] = BoxValue::text(f.name);
    // An unset DMX id is stored as null and a missing creator as an empty text. toFixture reads
    // each field accordingly, so the two forms are not interchangeable.
    rec.items[F::uniqueDmxId] = f.uniqueDmxId ? BoxValue::text(*f.uniqueDmxId) : BoxValue::null();
    rec.items[F::brandName] = BoxValue::text(f.brandName);
    setInt(rec, F::universe, f.universe ? std::optional<qint64>(*f.universe) : std::nullopt);
    setInt(rec, F::startingDmxAddress,
           f.startingDmxAddress ? std::optional<qint64>(*f.startingDmxAddress) : std::nullopt);
    rec.items[F::deviceMac] = BoxValue::text(f.deviceMac.toString());
    setInt(rec, F::patchId, f.patchId ? std::optional<qint64>(*f.patchId) : std::nullopt);
    rec.items[F::shared] = BoxValue::boolean(f.shared);
    rec.items[F::verified] = BoxValue::boolean(f.verified);
    rec.items[F::createdBy] = BoxValue::text(f.createdBy.value_or(QString()));
    rec.items[F::updatedOn] = BoxValue::text(f.updatedOn.toIso8601String());
    rec.items[F::deprecated] = BoxValue::boolean(f.deprecated);
    if (key)
        box->put(*key, rec);
    else
        box->add(rec);
    return rec;
}

// Stores a group after its members, each through fromFixture with the same rekey choice. The
// group's own record is looked up as in fromProfile: by local id when re-keying, otherwise by id.
// The member list is replaced whole, so a group given without fixtures ends up empty, unlike a
// fixture's profile list.
BoxValue fromFixtureGroup(CacheBoxStore& store, const FixtureGroup& g, bool rekey) {
    namespace G = fixtureGroup;
    if (rekey && g.localId && *g.localId == 0)
        fail(QStringLiteral("Error: fixtureGroup.localId is 0"));
    auto box = boxOf(store, fixtureGroupType);
    const auto key =
        findRecord(*box, fixtureGroupType,
                   rekey ? (g.localId ? std::optional<qint64>(*g.localId) : std::nullopt)
                         : std::optional<qint64>(g.id));
    BoxValue members = emptyRecord(fixtureGroupType).items[G::fixtures];
    members.keys().clear();
    auto fixtures = boxOf(store, fixtureType);
    for (const FixturePtr& f : g.fixtures) {
        if (!f) continue;
        const BoxValue written = fromFixture(store, *f, rekey);
        // The key is looked up by the id of the record as stored, which can differ from f->id when
        // the fixture was found through its local id.
        members.keys().push_back(keyOfWritten(*fixtures, written.items[fixture::id].i));
    }
    // The implicit group of every patch is stored without an id of its own.
    const qint64 storedId = g.name == QStringLiteral("All Fixtures") ? 0 : g.id;
    BoxValue rec = key ? *box->get(*key) : emptyRecord(fixtureGroupType);
    if (!key) {
        rec.items[G::id] = BoxValue::integer(storedId);
        setInt(rec, G::localId, g.localId.value_or(0));
    } else if (rekey) {
        rec.items[G::id] = BoxValue::integer(storedId);
        if (g.localId && *g.localId != 0) setInt(rec, G::localId, *g.localId);
    }
    rec.items[G::name] = BoxValue::text(g.name);
    rec.items[G::fixtures] = members;
    rec.items[G::patchId] = BoxValue::integer(g.patchId);
    rec.items[G::updatedOn] = BoxValue::text(g.updatedOn.toIso8601String());
    if (key)
        box->put(*key, rec);
    else
        box->add(rec);
    return rec;
}

Json boxValueToJson(const BoxValue& value) {
    return toJson(value);
}
BoxValue boxValueFromJson(const Json& json) {
    return fromJson(json);
}

} // namespace legacy

// ---- fixture operations ----

QFuture<std::optional<Fixture>>
FixtureQueryController::getFixtureByIdOnline(const GraphqlClientHolder& db, int fixtureId) {
    // An empty answer covers three cases: no client, no such fixture on the server, and a response
    // that did not come from the network. saveFixtureOnline and createFixtureOnline take it as
    // "not on the server" and go on to create, so the difference cannot be told from the result.
    if (!db.graphqlClient()) return QtFuture::makeReadyFuture(std::optional<Fixture>());
    return send(db, query(QStringLiteral("GetSingleFixture"),
                          QStringLiteral("query GetSingleFixture($fixture_id: Int!) { "
                                         "fixtures_by_pk(id: $fixture_id) { ") +
                              OnlineSelections::fixture() + QStringLiteral(" } }"),
                          Json{{"fixture_id", fixtureId}}))
        .then([](const GraphqlResponse& r) -> std::optional<Fixture> {
            const Json* f = root(r, "fixtures_by_pk");
            if (!f || f->empty() || !r.fromNetwork) return std::nullopt;
            return Fixture::fromMap(*f);
        });
}

// Creates a library fixture with its brand and all its profiles in one mutation. No patch,
// address, universe or parent is sent. The returned fixture is built from the server's answer, so
// its ids are the server's, while the box still holds the old ones until the caller re-keys it.
QFuture<Fixture> FixtureQueryController::createParentFixtureOnline(const GraphqlClientHolder& db,
                                                                   const Fixture& fixture) {
    const Json map = fixture.toJSONMap();
    // $profiles and $shared are declared non-null, so a missing list is sent as an empty one and a
    // shared value that is missing or not a boolean as false.
    Json vars{{"brand_name", str(fixture.brandName)},
              {"name", str(fixture.name)},
              {"profiles", map.value("profiles", Json::array())},
              {"shared", map.value("shared", Json(false)).is_boolean()
                             ? map.value("shared", Json(false))
                             : Json(false)}};
    return send(db, mutation(QStringLiteral("CreateNewFixture"),
                             QStringLiteral("mutation CreateNewFixture($brand_name: String!, "
                                            "$name: String!, $profiles: "
                                            "[fixture_profiles_insert_input!]!, $shared: "
                                            "Boolean!) { insert_fixtures_one(object: {") +
                                 QLatin1String(kBrandInsert) +
                                 QStringLiteral(", name: $name, shared: $shared, profiles: "
                                                "{data: $profiles}}) { ") +
                                 OnlineSelections::fixture() + QStringLiteral(" } }"),
                             std::move(vars)))
        .then([](const GraphqlResponse& r) {
            const Json* f = root(r, "insert_fixtures_one");
            if (!f) fail(QStringLiteral("exception inside of createParentFixtureOnline"));
            Fixture created = Fixture::fromMap(*f);
            // A row without a usable id counts as a failed create, because the caller writes this
            // id into the box.
            requireServerId(created.id, QStringLiteral("createParentFixtureOnline"));
            return created;
        });
}

// Needs an active profile and a parent whose id is the server's, as that id is sent as
// parent_fixture_id; createFixtureOnline puts the server's copy of the parent in place before it
// calls this. The answer holds just two ids, and everything else in the returned fixture is copied
// from the one given.
QFuture<Fixture> FixtureQueryController::createChildFixtureOnline(const GraphqlClientHolder& db,
                                                                  const Fixture& fixture) {
    if (!fixture.activeProfile || !fixture.parentFixture)
        return failedFuture<Fixture>(std::make_exception_ptr(
            KLException(QStringLiteral("exception inside of createChildFixtureOnline"))));
    const Json map = fixture.toJSONMap();
    // An unset address, DMX id or universe goes out as 1, an empty text or 0, because their
    // variables are declared non-null.
    Json vars{{"active_profile", map["active_profile"]},
              {"brand_name", str(fixture.brandName)},
              {"device_mac", map["device_mac"]},
              {"name", str(fixture.name)},
              {"patch_id", kj::toJson(fixture.patchId)},
              {"starting_dmx_address", fixture.startingDmxAddress.value_or(1)},
              {"unique_dmx_id", str(fixture.uniqueDmxId.value_or(QString()))},
              {"universe", fixture.universe.value_or(0)},
              {"parent_id", fixture.parentFixture->id}};
    return send(db,
                mutation(QStringLiteral("CreateNewFixture"),
                         QStringLiteral(
                             "mutation CreateNewFixture($active_profile: "
                             "fixture_profiles_obj_rel_insert_input!, $brand_name: String!, "
                             "$device_mac: String, $name: String!, $patch_id: Int!, "
                             "$starting_dmx_address: Int!, $unique_dmx_id: String!, $universe: "
                             "Int!, $parent_id: Int!) { insert_fixtures_one(object: "
                             "{active_profile: $active_profile, ") +
                             QLatin1String(kBrandInsert) +
                             QStringLiteral(", device_mac: $device_mac, name: $name, "
                                            "parent_fixture_id: $parent_id, patch_id: $patch_id, "
                                            "starting_dmx_address: $starting_dmx_address, "
                                            "unique_dmx_id: $unique_dmx_id, universe: $universe}) "
                                            "{ id active_profile_id } }"),
                         std::move(vars)))
        .then([fixture](const GraphqlResponse& r) {
            const Json* f = root(r, "insert_fixtures_one");
            const int id = f ? kj::get<int>(*f, "id", 0) : 0;
            const int profileId = f ? kj::get<int>(*f, "active_profile_id", 0) : 0;
            // Both ids are required: replaceFixtureInCache re-keys the fixture's record and the
            // record of its active profile, and with one id missing the box would be left half way
            // between old and new ids.
            if (!f || id < 1 || profileId < 1) {
                Logs::error.print("Exception inside of createChildFixtureOnline",
                                  under(kFixtures, r.errorMessage.value_or(QString())));
                fail(QStringLiteral("exception inside of createChildFixtureOnline"));
            }
            // The captured fixture is const inside this lambda, so the server's ids go into a
            // copy. Its active profile is known to be set from the check at the top of the method.
            Fixture created = fixture.cloneWithUpdate({});
            created.id = id;
            created.activeProfile->id = profileId;
            return created;
        });
}

// Sent as an insert that carries the existing id and becomes an update through on_conflict, which
// lets the active profile be inserted or updated in the same mutation. On a conflict only the
// listed columns change. patch_id is not one of them, so this cannot move an existing fixture to
// another patch.
QFuture<Fixture> FixtureQueryController::updateChildFixtureOnline(const GraphqlClientHolder& db,
                                                                  const Fixture& fixture) {
    // Id 0 is logged and answered with the empty fixture, not with a failed future, so a caller
    // that relies on the result has to look at its id.
    if (fixture.id == 0) {
        Logs::error.print("ID not set in update", under(kFixtures));
        return QtFuture::makeReadyFuture(Fixture::empty());
    }
    if (!fixture.activeProfile)
        return failedFuture<Fixture>(std::make_exception_ptr(
            KLException(QStringLiteral("exception inside of updateChildFixtureOnline"))));
    Json vars{{"fixture_id", fixture.id},
              {"active_profile", fixture.activeProfile->toDatabaseMap()},
              {"device_mac", str(fixture.deviceMac.toString())},
              {"name", str(fixture.name)},
              {"patch_id", kj::toJson(fixture.patchId)},
              {"starting_dmx_address", fixture.startingDmxAddress.value_or(1)},
              {"unique_dmx_id", str(fixture.uniqueDmxId.value_or(QString()))},
              {"universe", fixture.universe.value_or(0)}};
    return send(db,
                mutation(
                    QStringLiteral("UpdateChildFixture"),
                    QStringLiteral(
                        "mutation UpdateChildFixture($fixture_id: Int!, $active_profile: "
                        "fixture_profiles_insert_input!, $device_mac: String, $name: String!, "
                        "$patch_id: Int!, $starting_dmx_address: Int!, $unique_dmx_id: String!, "
                        "$universe: Int!) { insert_fixtures_one(object: {id: $fixture_id, "
                        "active_profile: {data: $active_profile, on_conflict: {constraint: "
                        "fixture_profiles_pkey, update_columns: [channels, color_mode, name, "
                        "shared, verified]}}, device_mac: $device_mac, name: $name, patch_id: "
                        "$patch_id, starting_dmx_address: $starting_dmx_address, unique_dmx_id: "
                        "$unique_dmx_id, universe: $universe}, on_conflict: {constraint: "
                        "fixtures_pkey, update_columns: [active_profile_id, device_mac, name, "
                        "starting_dmx_address, unique_dmx_id, universe]}) { ") +
                        OnlineSelections::fixture() + QStringLiteral(" } }"),
                    std::move(vars)))
        .then([](const GraphqlResponse& r) {
            const Json* f = root(r, "insert_fixtures_one");
            if (!f) {
                Logs::error.print("Exception inside of updateChildFixtureOnline",
                                  under(kFixtures, r.errorMessage.value_or(QString())));
                fail(QStringLiteral("exception inside of updateChildFixtureOnline"));
            }
            return Fixture::fromMap(*f);
        });
}

namespace {
// The brand's server id: one the caller knows by that name, else the one the server makes
// (or already has) for it. None when the server gives none.
QFuture<std::optional<std::int64_t>> brandServerIdFor(const LegacyOnline& online,
                                                      const QString& name) {
    // The callback is optional, and what it gives counts only above 0; otherwise the search goes
    // on in the older box.
    if (online.brandServerId)
        if (auto id = online.brandServerId(name); id && *id > 0)
            return QtFuture::makeReadyFuture(std::optional<std::int64_t>(*id));
    // Names are compared exactly. A brand stored with id 0 has no server id yet and is passed
    // over.
    if (auto box = boxOf(online.store, L::brandType))
        for (const auto& [key, rec] : box->entries())
            if (textOf(rec, L::brand::name) == name && intOf(rec, L::brand::id) > 0)
                return QtFuture::makeReadyFuture(
                    std::optional<std::int64_t>(intOf(rec, L::brand::id)));
    // For a name the server already knows, the insert conflicts and updates the name to the same
    // text, which makes the existing row and its id come back in the answer. New and known brands
    // can so be handled alike below.
    return send(online.db,
                mutation(QStringLiteral("CreateNewBrand"),
                         QStringLiteral("mutation CreateNewBrand($brand_name: String!) { "
                                        "insert_brands_one(object: {name: $brand_name}, "
                                        "on_conflict: {constraint: brands_name_key, "
                                        "update_columns: name}) { id } }"),
                         Json{{"brand_name", str(name)}}))
        .then([](const GraphqlResponse& r) -> std::optional<std::int64_t> {
            const Json* b = root(r, "insert_brands_one");
            const std::int64_t id = b ? kj::get<std::int64_t>(*b, "id", 0) : 0;
            // Answered as "none" rather than as a failure; updateParentFixtureOnline turns that
            // into its error text.
            if (id < 1) {
                Logs::error.print("Failed to create brand",
                                  under(kFixtures, r.errorMessage.value_or(QString())));
                return std::nullopt;
            }
            return id;
        });
}
} // namespace

// Answers nothing on success and an error text when the update is refused or the brand has no id;
// a missing client fails the future instead. The brand id has to be fetched first, because the
// update sets brand_id directly and has no nested brand insert. The profiles are not part of it:
// saveFixtureOnline sends those in steps of their own.
QFuture<std::optional<QString>>
FixtureQueryController::updateParentFixtureOnline(const LegacyOnline& online,
                                                  const Fixture& fixture) {
    if (!online.db.graphqlClient())
        return failedFuture<std::optional<QString>>(
            std::make_exception_ptr(KLException(QStringLiteral("GraphQL client unavailable"))));
    // The continuation below keeps a reference to this holder, not a copy, so the holder has to
    // outlive the requests.
    const GraphqlClientHolder& db = online.db;
    // Copied now, because the brand request may finish after this call has returned and the
    // caller's fixture may be gone by then.
    const int id = fixture.id;
    const QString name = fixture.name;
    const bool shared = fixture.shared;
    return brandServerIdFor(online, fixture.brandName)
        .then([&db, id, name,
               shared](std::optional<std::int64_t> brandId) -> QFuture<std::optional<QString>> {
            // Brand id 0 would unlink the fixture's brand on the server: nothing is sent.
            if (!brandId)
                return QtFuture::makeReadyFuture(std::optional<QString>(
                    QStringLiteral("The fixture's brand has no server id; nothing was sent")));
            return errorOf(
                db, mutation(QStringLiteral("UpdateParentFixture"),
                             QStringLiteral("mutation UpdateParentFixture($fixture_id: Int!, "
                                            "$name: String!, $shared: Boolean!, $brand_id: "
                                            "Int!) { update_fixtures_by_pk(pk_columns: {id: "
                                            "$fixture_id}, _set: {name: $name, shared: $shared, "
                                            "brand_id: $brand_id}) { id } }"),
                             Json{{"fixture_id", id},
                                  {"name", str(name)},
                                  {"shared", shared},
                                  {"brand_id", *brandId}}));
        })
        .unwrap();
}

// Sets a flag and leaves the row in place, so fixtures that name it as their parent keep a valid
// parent. There is no counterpart here that clears the flag.
QFuture<std::optional<QString>>
FixtureQueryController::deprecateParentFixtureOnline(const GraphqlClientHolder& db, int fixtureId) {
    return errorOf(db, mutation(QStringLiteral("DeprecateParentFixture"),
                                QStringLiteral("mutation DeprecateParentFixture($fixture_id: "
                                               "Int!) { update_fixtures_by_pk(pk_columns: {id: "
                                               "$fixture_id}, _set: {deprecated: true}) { id } }"),
                                Json{{"fixture_id", fixtureId}}));
}

// Works on the server alone and expects the server's id; the record in the older box stays where
// it is.
QFuture<std::optional<QString>>
FixtureQueryController::deleteFixtureOnline(const GraphqlClientHolder& db, int fixtureId) {
    return errorOf(db, mutation(QStringLiteral("DeleteFixture"),
                                QStringLiteral("mutation DeleteFixture($fixture_id: Int!) { "
                                               "delete_fixtures_by_pk(id: $fixture_id) { name id "
                                               "active_profile_id } }"),
                                Json{{"fixture_id", fixtureId}}));
}

// ---- fixture group operations ----

QFuture<FixtureGroup>
FixtureGroupQueryController::createFixtureGroupOnline(const GraphqlClientHolder& db,
                                                      const FixtureGroup& group) {
    // The members' ids are sent as they stand, so the fixtures have to exist on the server, and
    // their records have to carry the server's ids, before their group is created. Null members
    // are left out.
    Json members = Json::array();
    for (const auto& f : group.fixtures)
        if (f) members.push_back(Json{{"fixture_id", f->id}});
    return send(db, mutation(QStringLiteral("CreateFixtureGroupMutation"),
                             QStringLiteral("mutation CreateFixtureGroupMutation($name: String!, "
                                            "$patch_id: Int!, $fixtures: "
                                            "[fixture_group_fixtures_insert_input!]!) { "
                                            "insert_fixture_groups_one(object: {fixtures: {data: "
                                            "$fixtures}, name: $name, patch_id: $patch_id}) { ") +
                                 shortGroup() + QStringLiteral(" } }"),
                             Json{{"name", str(group.name)},
                                  {"patch_id", group.patchId},
                                  {"fixtures", std::move(members)}}))
        .then([](const GraphqlResponse& r) {
            // Logged here because the failure raised below has only a general text and the
            // server's own message would be lost.
            if (r.hasError())
                Logs::error.print("Failed to create fixture group",
                                  under(kGroupQueries, *r.errorMessage));
            const Json* g = root(r, "insert_fixture_groups_one");
            // A missing row and a row without an id are both taken as a refused create.
            if (!g || kj::get<int>(*g, "id", 0) < 1)
                fail(QStringLiteral("Failed to create fixture group"));
            return FixtureGroup::fromMap(*g);
        });
}

// One mutation brings the member links in line with the local group and sets its name. With links
// to 4 and 7 on the server and 7 and 9 here, the insert offers 7 and 9 and adds 9, and the
// deletion removes 4 because it is not in the list. An empty group sends an empty list, which
// excludes nothing, so all its links are removed.
QFuture<std::optional<QString>>
FixtureGroupQueryController::updateFixtureGroupOnline(const GraphqlClientHolder& db,
                                                      const FixtureGroup& group) {
    // Both lists are filled from the same members in one loop. A fixture that was in the links but
    // not in the ids would be inserted and then deleted again by the same mutation.
    Json ids = Json::array();
    Json links = Json::array();
    for (const auto& f : group.fixtures) {
        if (!f) continue;
        ids.push_back(f->id);
        links.push_back(Json{{"fixture_id", f->id}, {"fixture_group_id", group.id}});
    }
    // A link that exists stays as it is (no column to update on conflict); the member links
    // carry no id of their own on this server, so the deletion returns the fixture ids.
    return errorOf(
        db, mutation(QStringLiteral("UpdateFixtureGroupMutation"),
                     QStringLiteral(
                         "mutation UpdateFixtureGroupMutation($group_id: Int!, $name: String!, "
                         "$fixtures: [Int!]!, $relationships: "
                         "[fixture_group_fixtures_insert_input!]!) { "
                         "insert_fixture_group_fixtures(objects: $relationships, on_conflict: "
                         "{constraint: fixture_group_fixtures_pkey, update_columns: []}) { "
                         "returning { fixture_group { id } } } "
                         "delete_fixture_group_fixtures(where: {fixture_group_id: {_eq: "
                         "$group_id}, fixture_id: {_nin: $fixtures}}) { returning { fixture_id "
                         "} } update_fixture_groups_by_pk(pk_columns: {id: $group_id}, _set: "
                         "{name: $name}) { name id } }"),
                     Json{{"group_id", group.id},
                          {"name", str(group.name)},
                          {"fixtures", std::move(ids)},
                          {"relationships", std::move(links)}}));
}

// Empty in the same three cases as getFixtureByIdOnline: no client, no such group, or a response
// that is not from the network. saveFixtureGroupOnline hands the result to createOrUpdate together
// with its create and update actions.
QFuture<std::optional<FixtureGroup>>
FixtureGroupQueryController::getFixtureGroupByIdOnline(const GraphqlClientHolder& db, int groupId) {
    if (!db.graphqlClient()) return QtFuture::makeReadyFuture(std::optional<FixtureGroup>());
    return send(db, query(QStringLiteral("GetSingleFixtureGroup"),
                          QStringLiteral("query GetSingleFixtureGroup($group_id: Int!) { "
                                         "fixture_groups_by_pk(id: $group_id) { ") +
                              fullGroup() + QStringLiteral(" } }"),
                          Json{{"group_id", groupId}}))
        .then([](const GraphqlResponse& r) -> std::optional<FixtureGroup> {
            const Json* g = root(r, "fixture_groups_by_pk");
            if (!g || g->empty() || !r.fromNetwork) return std::nullopt;
            return FixtureGroup::fromMap(*g);
        });
}

// Mutation fields run one after another in the order written, so everything that refers to the
// group is deleted first and the group itself last. The timeline frames are selected through the
// group id of what they belong to and therefore go before the timeline rows. Keep that order when
// adding another table.
QFuture<std::optional<QString>>
FixtureGroupQueryController::deleteFixtureGroupOnline(const GraphqlClientHolder& db, int groupId) {
    return errorOf(
        db, mutation(QStringLiteral("DeleteGFixtureGroupMutation"),
                     QStringLiteral(
                         "mutation DeleteGFixtureGroupMutation($fixture_group_id: Int!) { "
                         "delete_fixture_group_fixtures(where: {fixture_group_id: {_eq: "
                         "$fixture_group_id}}) { returning { fixture_id } } "
                         "delete_effects_panel_items(where: {target_fixture_group_id: {_eq: "
                         "$fixture_group_id}}) { returning { id } } "
                         "delete_timeline_frames(where: {belongs_to: {fixture_group_id: {_eq: "
                         "$fixture_group_id}}}) { returning { id } } "
                         "delete_timeline_rows(where: {fixture_group_id: {_eq: "
                         "$fixture_group_id}}) { returning { id } } "
                         "delete_fixture_groups_by_pk(id: $fixture_group_id) { id } }"),
                     Json{{"fixture_group_id", groupId}}));
}

// ---- save paths ----

namespace {

bool sameFixture(const Fixture& a, const Fixture& b) {
    return a == b;
}

// Rewrites the fixture id inside queue playback cue effects (only where it is the old id).
bool remapEffects(BoxValue& effects, qint64 oldId, qint64 newId) {
    // Tells the caller whether anything was replaced, so that records without the old id need not
    // be written again.
    bool changed = false;
    for (BoxValue& e : effects.items) {
        if (e.kind != BoxValue::Kind::map) continue;
        // A map keeps its entries flat, as key, value, key, value, so n steps by two and n + 1 is
        // the value. In the items "a", 1, "fixture_id", 900 the key is found at n = 2 and item 3
        // is changed from 900 to the new id. The n + 1 bound keeps a last key without a value from
        // being read past the end.
        for (std::size_t n = 0; n + 1 < e.items.size(); n += 2) {
            if (e.items[n].kind != BoxValue::Kind::text ||
                e.items[n].s != QLatin1String("fixture_id"))
                continue;
            BoxValue& v = e.items[n + 1];
            // Another fixture's id, or a value that is not an integer, stays untouched.
            if (v.kind == BoxValue::Kind::integer && v.i == oldId) {
                v.i = newId;
                changed = true;
            }
        }
    }
    return changed;
}

// Points every record of `type` whose `field` is `oldId` at `newId`.
void retarget(CacheBoxStore& store, int type, int field, qint64 oldId, qint64 newId) {
    auto box = boxOf(store, type);
    // The changed copies are collected first and written with one putAll after the loop, because
    // putting a record while entries() is being walked would change the box under the iteration.
    std::vector<std::pair<BoxKey, BoxValue>> changed;
    for (const auto& [key, rec] : box->entries())
        if (auto v = optIntOf(rec, field); v && *v == oldId) {
            BoxValue r = rec;
            setInt(r, field, newId);
            changed.emplace_back(key, std::move(r));
        }
    if (!changed.empty()) box->putAll(changed);
}

// The record for `oldId` keeps it as its local id and takes the server's id.
void rekeyRecord(CacheBoxStore& store, int type, qint64 oldId, qint64 newId, bool mustExist,
                 const char* what) {
    auto box = boxOf(store, type);
    // Since findRecord also matches the local id, running this again with the same two ids finds
    // the record already changed and writes the same values. With old id 900 and new id 41 the
    // record ends as id 41, local id 900 both times.
    const auto key = L::findRecord(*box, type, oldId);
    if (!key) {
        // The caller decides whether a missing record is an error: a create that must be noted in
        // the box fails, while the fixture at the end of replaceFixtureInCache may be gone.
        if (mustExist)
            fail(QStringLiteral("No ") + QLatin1String(what) + QStringLiteral(" record for id ") +
                 QString::number(oldId));
        return;
    }
    BoxValue rec = *box->get(*key);
    // Writes field 0, so it suits only types that keep their id there and have a local id field;
    // it must not be used for brands.
    rec.items[0] = BoxValue::integer(newId);
    setInt(rec, localIdFieldOf(type), oldId);
    box->put(*key, rec);
}

} // namespace

// Brings the server in line with one fixture of the box. Absent on the server, it is created;
// equal, nothing is sent; otherwise a list of steps is built, one way for a library fixture and
// another for a child. The answer is true when the fixture was saved or there was nothing to save,
// and problems arrive as a failed future, not as false.
QFuture<bool> FixtureCacheController::saveFixtureOnline(const LegacyOnline& online, int fixtureId) {
    Logs::debug.print(QStringLiteral("saveFixtureOnline: fixtureId = ") +
                          QString::number(fixtureId),
                      under(kFixtureSync));
    // Id 0 can be neither found nor re-keyed, so trying again would not help; it is answered as
    // done.
    if (fixtureId == 0) {
        Logs::warn.print("saveFixtureOnline: the fixture id is 0, the legacy data is corrupted",
                         under(kFixtureSync));
        return QtFuture::makeReadyFuture(true);
    }
    CacheBoxStore& store = online.store;
    auto fixtures = boxOf(store, L::fixtureType);
    const auto key = L::findRecord(*fixtures, L::fixtureType, fixtureId);
    // A fixture that is no longer in the box has nothing left to send and also counts as done.
    if (!key) {
        Logs::warn.print(QStringLiteral("saveFixtureOnline: fixture ") +
                             QString::number(fixtureId) + QStringLiteral(" not found, deleted?"),
                         under(kFixtureSync));
        return QtFuture::makeReadyFuture(true);
    }
    const BoxValue rec = *fixtures->get(*key);
    namespace F = L::fixture;
    auto local = std::make_shared<Fixture>(L::toFixture(store, rec));
    local->id = int(intOf(rec, F::id));
    auto profiles = boxOf(store, L::profileType);
    if (local->activeProfile)
        if (auto pk = L::findRecord(*profiles, L::profileType, optIntOf(rec, F::activeProfileId)))
            local->activeProfile->id = int(intOf(*profiles->get(*pk), L::profile::id));
    const auto& refs = rec.items[F::profiles].keys();
    // toFixture skips list keys that have no record. The two lists match index by index only when
    // their sizes are equal, so otherwise the ids are left as they are.
    if (local->profileList.size() == refs.size())
        for (std::size_t n = 0; n < refs.size(); ++n)
            if (const BoxValue* p = profiles->get(refs[n]))
                local->profileList[n].id = int(intOf(*p, L::profile::id));
    // Taken from the record and not from local->parentFixture, which is also null when the
    // parent's record could not be found. This value decides below whether the fixture is treated
    // as a library fixture or as a child.
    const auto parentId = optInt(rec, F::parentFixtureId);
    const auto patchId = optIntOf(rec, F::patchId);
    // The continuations run after this method has returned, when the caller's reference may no
    // longer be valid, so they capture a copy of the context.
    const LegacyOnline ctx = online;
    return FixtureQueryController::getFixtureByIdOnline(online.db, local->id)
        .then([ctx, local, parentId, patchId](std::optional<Fixture> server) -> QFuture<bool> {
            const LegacyOnline& online = ctx;
            if (!server) {
                if (!patchId) {
                    Logs::warn.print("This fixture doesnt have a patch.");
                    if (!local->parentFixture)
                        Logs::error.print(
                            "This fixture doesnt have a patch AND IT DOESN'T HAVE A PARENT!");
                } else if (auto pk = L::findRecord(*boxOf(online.store, L::patchType), L::patchType,
                                                   *patchId)) {
                    // The fixture may still name its patch by the patch's local id, while the
                    // server needs the current one. With 300 stored here and a patch record of id
                    // 12 and local id 300, 12 is sent.
                    local->patchId =
                        int(intOf(*boxOf(online.store, L::patchType)->get(*pk), L::patch::id));
                } else {
                    Logs::warn.print("where is the patch");
                }
                return createFixtureOnline(online, *local, parentId).then([] { return true; });
            }
            if (sameFixture(*server, *local)) {
                Logs::debug.print("Fixture is already up to date", under(kFixtureSync));
                return QtFuture::makeReadyFuture(true);
            }
            // The steps are collected first and handed to runSteps at the end. Their order
            // matters: profile steps write server ids into the shared `local`, and the fixture
            // step after them reads it.
            auto steps = std::make_shared<std::vector<Step>>();
            const GraphqlClientHolder& db = online.db;
            if (!parentId) {
                // Only the change to deprecated is sent; a flag that is set on the server and not
                // here is left alone.
                if (local->deprecated && !server->deprecated)
                    steps->push_back([&db, local] {
                        return FixtureQueryController::deprecateParentFixtureOnline(db, local->id)
                            .then([](std::optional<QString> e) {
                                if (e) fail(*e);
                            });
                    });
                for (std::size_t n = 0; n < local->profileList.size(); ++n) {
                    // The step keeps an index and shares `local` instead of holding a reference to
                    // one profile, so ids written by one step are seen by the later ones.
                    steps->push_back([ctx, local, server, n]() -> QFuture<void> {
                        FixtureProfile& p = local->profileList[n];
                        const FixtureProfile* online = nullptr;
                        for (const auto& sp : server->profileList)
                            if (sp.id == p.id && p.id != 0) online = &sp;
                        if (online) {
                            // Equal hash codes count as equal content, and the step then finishes
                            // without a request.
                            if (online->hashCode() == p.hashCode()) {
                                Logs::debug.print(QStringLiteral("Fixture profile ") + p.name +
                                                      QStringLiteral(" for fixture ") +
                                                      local->name +
                                                      QStringLiteral(" is already up to date"),
                                                  under(kFixtureSync));
                                return QtFuture::makeReadyFuture();
                            }
                            Logs::debug.print(QStringLiteral("Fixture profile ") + p.name +
                                                  QStringLiteral(" for fixture ") + local->name +
                                                  QStringLiteral(" needs to be updated"),
                                              under(kFixtureSync));
                            return FixtureProfileQueryController::updateFixtureProfileOnline(
                                       ctx.db, p, local->id)
                                .then([](FixtureProfile updated) {
                                    // An answer without a valid id is taken as a refusal and fails
                                    // this step, so the save is not reported as done.
                                    if (updated.id < 1)
                                        fail(QStringLiteral("The profile update was refused"));
                                });
                        }
                        Logs::debug.print(QStringLiteral("Creating new fixture profile ") + p.name +
                                              QStringLiteral(" for fixture ") + local->name +
                                              QStringLiteral(" online"),
                                          under(kFixtureSync));
                        // Kept before the create, because p.id is overwritten with the server's id
                        // and the box knows the record only by the old one. With 900 before and 57
                        // from the server, the profile goes to rekeyProfile as id 57, local id
                        // 900, which finds the record and renumbers it. A profile that had id 0
                        // has no old id to look up.
                        const std::optional<int> oldId =
                            p.id != 0 ? std::optional<int>(p.id) : std::nullopt;
                        return FixtureProfileQueryController::createFixtureProfileOnline(ctx.db, p,
                                                                                         local->id)
                            .then([ctx, local, n, oldId](FixtureProfile created) {
                                requireServerId(created.id, QStringLiteral("The profile create"));
                                FixtureProfile& p = local->profileList[n];
                                // Both ids must be set before rekeyProfile is called: it searches
                                // by localId and stores id.
                                p.id = created.id;
                                p.localId = oldId;
                                L::rekeyProfile(ctx.store, p);
                            });
                    });
                }
                // Comes after the profile steps and is sent whenever the two copies differ, even
                // if the difference lies in a profile and not in the name, brand or shared flag
                // that this request carries.
                steps->push_back([ctx, local] {
                    Logs::debug.print(QStringLiteral("Parent fixture ") + local->name +
                                          QStringLiteral(" (ID: ") + QString::number(local->id) +
                                          QStringLiteral(") needs to be updated"),
                                      under(kFixtureSync));
                    return FixtureQueryController::updateParentFixtureOnline(ctx, *local)
                        .then([](std::optional<QString> e) {
                            if (e) fail(*e);
                        });
                });
            } else {
                if (!local->parentFixture)
                    Logs::warn.print(QStringLiteral("Child fixture ") + local->name +
                                         QStringLiteral(" (ID: ") + QString::number(local->id) +
                                         QStringLiteral(") has parentFixtureId=") +
                                         QString::number(*parentId) +
                                         QStringLiteral(" but toFixture failed to hydrate parent "
                                                        "\u2014 parent not found in fixtureBox"),
                                     under(kFixtureSync));
                else
                    Logs::debug.print(QStringLiteral("Updating child fixture ") + local->name +
                                          QStringLiteral(" (ID: ") + QString::number(local->id) +
                                          QStringLiteral(", Parent ID: ") +
                                          QString::number(local->parentFixture->id) +
                                          QStringLiteral(") online"),
                                      under(kFixtureSync));
                if (!local->patchId) {
                    Logs::warn.print("THIS FIXTURE HAS NO PATCH ID WTF", under(kFixtureSync));
                    // $patch_id is declared non-null in the update, so the server's own value is
                    // sent back when the box has none.
                    local->patchId = server->patchId;
                }
                // The active profile here is not the one the server has, so it is created first
                // and its new id put into `local`; the update step then sends the fixture with
                // that id. With 57 active on the server and 900 here, the create may give 61, and
                // 61 is what the update carries.
                if (local->activeProfile &&
                    (!server->activeProfile ||
                     server->activeProfile->id != local->activeProfile->id)) {
                    steps->push_back([ctx, local, server] {
                        Logs::debug.print(
                            QStringLiteral("Child active profile changed (online=") +
                                (server->activeProfile ? QString::number(server->activeProfile->id)
                                                       : QStringLiteral("null")) +
                                QStringLiteral(" \u2192 local=") +
                                QString::number(local->activeProfile->id) +
                                QStringLiteral("), creating profile separately before fixture "
                                               "update"),
                            under(kFixtureSync));
                        return FixtureProfileQueryController::createFixtureProfileOnline(
                                   ctx.db, *local->activeProfile, local->id)
                            .then([local](FixtureProfile created) {
                                local->activeProfile->id = requireServerId(
                                    created.id, QStringLiteral("The profile create"));
                            });
                    });
                }
                // Must stay behind the profile step, as it reads local->activeProfile with the id
                // that step sets. The returned fixture is dropped; failure is what counts.
                steps->push_back([ctx, local] {
                    return FixtureQueryController::updateChildFixtureOnline(ctx.db, *local)
                        .then([](Fixture) {});
                });
            }
            return runSteps(steps).then([] { return true; });
        })
        .unwrap();
}

// Creates a fixture on the server and then renumbers the box to match. Without any parent it is a
// library fixture and one request is enough. A child first needs its parent on the server, so that
// is looked up and, if absent, created and re-keyed before the child is sent. If the child's
// create then fails, the parent is already stored under its server id and a next run finds it
// there.
QFuture<void> FixtureCacheController::createFixtureOnline(const LegacyOnline& online,
                                                          const Fixture& fixture,
                                                          std::optional<int> parentId) {
    const LegacyOnline ctx = online;
    // A copy that the continuations share, because the server's parent is put into it later and
    // the caller's fixture must not change.
    auto local = std::make_shared<Fixture>(fixture.cloneWithUpdate({}));
    if (!parentId && !fixture.parentFixture) {
        // A parent (library) fixture. Id 0 cannot be re-keyed: failing keeps the edit queued
        // for the import rather than reporting it sent.
        if (fixture.id == 0) {
            Logs::warn.print("createFixtureOnline: the parent fixture has id 0, the legacy data "
                             "is corrupted",
                             under(kFixtureSync));
            return failedFuture<void>(std::make_exception_ptr(
                KLException(QStringLiteral("The parent fixture has id 0"))));
        }
        const int oldId = fixture.id;
        return FixtureQueryController::createParentFixtureOnline(online.db, fixture)
            .then([ctx, oldId](Fixture created) {
                // The old number stays in the record as its local id. The second call then moves
                // the fixtures that name this one as their parent from the old id to the server's.
                rekeyRecord(ctx.store, L::fixtureType, oldId, created.id, true, "fixture");
                retarget(ctx.store, L::fixtureType, L::fixture::parentFixtureId, oldId, created.id);
            });
    }
    // The given parentId comes first; the fixture's own parent is the fallback and is known to be
    // set, since the case with neither has returned above. Either an own or a local id will do, as
    // findRecord accepts both.
    const int parentKey = parentId ? *parentId : fixture.parentFixture->id;
    auto fixtures = boxOf(online.store, L::fixtureType);
    const auto parentRecordKey = L::findRecord(*fixtures, L::fixtureType, parentKey);
    if (!parentRecordKey)
        return failedFuture<void>(std::make_exception_ptr(KLException(
            QStringLiteral("COULDN'T FIND THE PARENT IN THE CACHE, BUT I THINK IT SHOULD BE "
                           "THERE!"))));
    const BoxValue parentRec = *fixtures->get(*parentRecordKey);
    auto parent = std::make_shared<Fixture>(L::toFixture(online.store, parentRec));
    // This is the id of the parent's active profile, not a box key. It is read now from the record
    // and used later to find the profile record that has to be renumbered.
    const auto parentProfileKey = optInt(parentRec, L::fixture::activeProfileId);
    const int parentOldId = int(intOf(parentRec, L::fixture::id));
    return FixtureQueryController::getFixtureByIdOnline(online.db, parentOldId)
        .then([ctx, parent, parentProfileKey,
               parentOldId](std::optional<Fixture> server) -> QFuture<Fixture> {
            // The parent exists on the server, so its copy is used and the parent's record in the
            // box is not touched.
            if (server) return QtFuture::makeReadyFuture(*server);
            Logs::warn.print("I'm about to create a parent fixture that should have been there");
            return FixtureQueryController::createParentFixtureOnline(ctx.db, *parent)
                .then([ctx, parent, parentProfileKey, parentOldId](Fixture created) {
                    // The parent is renumbered in the box before the child is created, so the box
                    // already knows the new parent whatever happens to the next request.
                    replaceFixtureInCache(ctx, *parent, created, parentProfileKey, parentOldId);
                    return created;
                });
        })
        .unwrap()
        .then([ctx, local](Fixture serverParent) {
            // The child create sends parentFixture->id, so the parent from the box, which may
            // still have its old id, is replaced by the server's copy.
            local->parentFixture = std::make_shared<Fixture>(serverParent);
            return FixtureQueryController::createChildFixtureOnline(ctx.db, *local);
        })
        .unwrap()
        .then([ctx, local](Fixture created) {
            // The record is read again because requests lie between and it may have changed or
            // gone. If it is gone, both values stay unset and replaceFixtureInCache falls back on
            // the ids in `local`.
            auto fixtures = boxOf(ctx.store, L::fixtureType);
            const auto key = L::findRecord(*fixtures, L::fixtureType, local->id);
            std::optional<int> profileKey, oldId;
            if (key) {
                profileKey = optInt(*fixtures->get(*key), L::fixture::activeProfileId);
                oldId = int(intOf(*fixtures->get(*key), L::fixture::id));
            }
            replaceFixtureInCache(ctx, *local, created, profileKey, oldId);
        });
}

// Moves the store from a fixture's old ids to the server's: first the active profile's record,
// then the panel items, timeline rows and queue effects that refer to the fixture by id, and last
// the fixture's own record. With old id 900 and new id 41, everything that said 900 says 41
// afterwards, and the fixture's record keeps 900 as its local id.
void FixtureCacheController::replaceFixtureInCache(const LegacyOnline& online,
                                                   const Fixture& oldFixture,
                                                   const Fixture& newFixture,
                                                   std::optional<int> profileKey,
                                                   std::optional<int> oldIdGiven) {
    CacheBoxStore& store = online.store;
    const int oldId = oldIdGiven ? *oldIdGiven : oldFixture.id;
    // This check, the one for a profile id and the search for the profile record all come before
    // the first write, so failing on any of them leaves the store as it was.
    if (newFixture.id < 1) fail(QStringLiteral("The created fixture has no server id"));
    if (newFixture.activeProfile) {
        // Despite its name this is a profile id, own or local, that rekeyRecord looks up. The one
        // read from the box goes before the old fixture's own active profile.
        const std::optional<int> pk =
            profileKey
                ? profileKey
                : (oldFixture.activeProfile ? std::optional<int>(oldFixture.activeProfile->id)
                                            : std::nullopt);
        if (!pk) fail(QStringLiteral("No profile record for the fixture's active profile"));
        rekeyRecord(store, L::profileType, *pk, newFixture.activeProfile->id, true, "profile");
    }
    // Patches and groups hold the fixture's record itself (by key), which stays where it is.
    retarget(store, L::effectsPanelItemType, L::effectsPanelItem::fixtureId, oldId, newFixture.id);
    retarget(store, L::timelineRowType, L::timelineRow::fixtureId, oldId, newFixture.id);
    // The fixture id sits inside the maps of the effects list and not in a field of the record, so
    // retarget cannot reach it. Each record is copied and remapped, and only those that changed
    // are written, in one go after the loop.
    auto items = boxOf(store, L::queuePlaybackPanelItemType);
    std::vector<std::pair<BoxKey, BoxValue>> changed;
    for (const auto& [key, rec] : items->entries()) {
        BoxValue r = rec;
        if (remapEffects(r.items[L::queuePlaybackPanelItem::effects], oldId, newFixture.id))
            changed.emplace_back(key, std::move(r));
    }
    if (!changed.empty()) items->putAll(changed);
    rekeyRecord(store, L::fixtureType, oldId, newFixture.id, false, "fixture");
}

// True means that the server reported no error. The older box is left as it is, so removing the
// record there is up to the caller.
QFuture<bool> FixtureCacheController::deleteFixtureOnline(const LegacyOnline& online,
                                                          int fixtureId) {
    return FixtureQueryController::deleteFixtureOnline(online.db, fixtureId)
        .then([](std::optional<QString> e) { return !e.has_value(); });
}

// Creates or updates one group on the server from its record in the box. The members are sent with
// the ids their records have at this moment, so fixtures that are new have to be saved before
// their group.
QFuture<bool> FixtureCacheController::saveFixtureGroupOnline(const LegacyOnline& online,
                                                             int groupId) {
    Logs::debug.print(QStringLiteral("saveFixtureGroupOnline: groupId = ") +
                          QString::number(groupId),
                      under(kFixtureSync));
    auto groups = boxOf(online.store, L::fixtureGroupType);
    const auto key = L::findRecord(*groups, L::fixtureGroupType, groupId);
    // A group that is no longer in the box has nothing to send and counts as done.
    if (!key) return QtFuture::makeReadyFuture(true);
    auto local =
        std::make_shared<FixtureGroup>(L::toFixtureGroup(online.store, *groups->get(*key)));
    const LegacyOnline ctx = online;
    using Copy = std::optional<FixtureGroup>;
    // The arguments are the server's copy, the create, the equality test and the update. The test
    // dereferences the copy, so it may be run only when the server has the group. An error text
    // from the update becomes a failure, like in the fixture steps.
    return legacy::net::createOrUpdate<Copy>(
        FixtureGroupQueryController::getFixtureGroupByIdOnline(online.db, local->id),
        [ctx, local] { return createFixtureGroupOnline(ctx, *local).then([] { return true; }); },
        [local](const Copy& server) { return *server == *local; },
        [ctx, local](const Copy&) {
            return FixtureGroupQueryController::updateFixtureGroupOnline(ctx.db, *local)
                .then([](std::optional<QString> e) {
                    if (e) fail(*e);
                    return true;
                });
        });
}

QFuture<void> FixtureCacheController::createFixtureGroupOnline(const LegacyOnline& online,
                                                               const FixtureGroup& group) {
    const LegacyOnline ctx = online;
    // Kept apart because the created group carries the server's id, while the box still knows the
    // record by this one.
    const int oldId = group.id;
    return FixtureGroupQueryController::createFixtureGroupOnline(online.db, group)
        .then([ctx, oldId](FixtureGroup created) {
            replaceFixtureGroupInCache(ctx, oldId, created);
        });
}

// The counterpart of replaceFixtureInCache for groups; of the new group only the id is used. The
// group's record has to exist and is renumbered first, so if it is missing this fails before any
// panel item or timeline row has been pointed at the new id.
void FixtureCacheController::replaceFixtureGroupInCache(const LegacyOnline& online, int oldId,
                                                        const FixtureGroup& newGroup) {
    if (newGroup.id < 1) fail(QStringLiteral("The created group has no server id"));
    rekeyRecord(online.store, L::fixtureGroupType, oldId, newGroup.id, true, "fixture group");
    retarget(online.store, L::effectsPanelItemType, L::effectsPanelItem::fixtureGroupId, oldId,
             newGroup.id);
    retarget(online.store, L::timelineRowType, L::timelineRow::fixtureGroupId, oldId, newGroup.id);
}

// As for fixtures, true means no error from the server, and the group's record in the box is not
// removed here.
QFuture<bool> FixtureCacheController::deleteFixtureGroupOnline(const LegacyOnline& online,
                                                               int groupId) {
    return FixtureGroupQueryController::deleteFixtureGroupOnline(online.db, groupId)
        .then([](std::optional<QString> e) { return !e.has_value(); });
}

} // namespace kl

namespace kl::legacy::selections {
// The texts live in an unnamed namespace and cannot be reached from other files, so these
// functions hand them out. The kl:: prefix is needed: the bare name would find the function itself
// and call it without end.
const QString& shortFixture() {
    return kl::shortFixture();
}
const QString& shortGroup() {
    return kl::shortGroup();
}
const QString& fullGroup() {
    return kl::fullGroup();
}
} // namespace kl::legacy::selections
