/*
 * Holds one editable fixture and announces each replacement of it through changed(). The value
 * comes from one of three sources: the blank fixture, a stored fixture given to seed(), or a
 * library fixture read from the show store. Field updates all pass through apply(), which swaps in
 * an updated clone. The _seeded flag makes sure that a stored fixture arriving late cannot
 * overwrite a value already in place.
 */
#include "Providers/forms/fixture_form.h"

namespace kl {

Fixture blankFixture() {
    return Fixture(0, QString(), std::nullopt, QString(), std::nullopt, std::nullopt, std::nullopt,
                   {}, nullptr);
}

FixtureFormNotifier::FixtureFormNotifier(std::optional<std::int64_t> key, QObject* parent)
    : QObject(parent) {
    // A blank form counts as seeded, so seed() does nothing on it. With a key the value stays
    // none, and updates are dropped until a fixture arrives.
    if (!key) {
        _value = blankFixture();
        _seeded = true;
    }
}

void FixtureFormNotifier::seed(const std::optional<Fixture>& stored) {
    // An empty result does not use up the one seeding, so the form can go on waiting for the row.
    if (_seeded || !stored) return;
    _seeded = true;
    _value = stored;
    emit changed();
}

QFuture<void> FixtureFormNotifier::initializeFromParent(
    const ShowStore& store, std::int64_t parentId, std::int64_t patchId,
    const std::optional<QString>& uniqueId,
    const std::optional<std::vector<FixtureProfile>>& fallback) {
    // The read runs later, so its lambda captures a copy of the store and not the caller's
    // reference.
    const ShowStore st = store;
    // Through the guard: a form dropped before the read finishes is not written to.
    return _guard
        .on(st.reading([st, parentId, patchId, uniqueId, fallback](SqlSession&) {
            const auto snap = onWorker(st.fixtures->getById(parentId));
            QString brand;
            if (snap && snap->brandId)
                if (const auto b = onWorker(st.brands->getById(*snap->brandId))) brand = b->name;
            std::vector<FixtureProfile> profiles;
            for (const auto& p : onWorker(st.profiles->getAll()))
                if (p.fixtureLocalId == parentId) profiles.push_back(p.toFixtureProfile());
            if (profiles.empty() && fallback) profiles = *fallback;
            std::optional<FixtureProfile> active;
            // The recorded active profile wins. If it is unset or its row is gone, the first
            // profile in the list is used, which may come from the fallback; with no profiles at
            // all it stays none.
            if (snap && snap->activeProfileId)
                if (const auto p = onWorker(st.profiles->getById(*snap->activeProfileId)))
                    active = p->toFixtureProfile();
            if (!active && !profiles.empty()) active = profiles.front();
            // This changes only the copy in active; the entries in profiles keep their addresses.
            if (active) active->setDMXAddress(1);
            // Stays null when the library row does not exist. The new fixture then has an empty
            // name and brand and counts as shared.
            std::shared_ptr<Fixture> parent;
            if (snap) {
                FixtureOptions o;
                o.shared = snap->shared;
                o.verified = snap->verified;
                o.deprecated = snap->isDeprecated;
                parent = std::make_shared<Fixture>(
                    int(snap->localId), snap->name, snap->uniqueDmxId, brand, snap->universe,
                    snap->startingDmxAddress, active, profiles, nullptr, o);
            }
            // A fresh set of options: shared is carried over from the library fixture, while
            // verified and deprecated are not.
            FixtureOptions o;
            o.shared = snap ? snap->shared : true;
            o.patchId = int(patchId);
            return Fixture(0, snap ? snap->name : QString(), uniqueId, brand, 0, 1, active,
                           profiles, parent, o);
        }))
        .then([this](Fixture f) {
            // Replaces the whole value, including edits made while the read was running. Setting
            // _seeded also shuts out a later seed().
            _value = std::move(f);
            _seeded = true;
            emit changed();
        });
}

void FixtureFormNotifier::apply(const FixtureUpdate& u) {
    if (!_value) return;
    // Each caller names just the fields it changes in FixtureUpdate. changed() is emitted even
    // when the new value equals the old one.
    _value = _value->cloneWithUpdate(u);
    emit changed();
}

void FixtureFormNotifier::updateName(const QString& name) {
    apply({.name = name});
}
void FixtureFormNotifier::updateUniqueDmxId(const QString& id) {
    apply({.uniqueDMXID = id});
}
void FixtureFormNotifier::updateBrand(const QString& brandName) {
    apply({.brandName = brandName});
}
void FixtureFormNotifier::updateUniverse(int universe) {
    apply({.universe = universe});
}
void FixtureFormNotifier::updateDeviceMac(const Mac& mac, std::optional<int> portIndex) {
    apply({.deviceMAC = mac, .devicePortIndex = portIndex});
}
void FixtureFormNotifier::updateStartingAddress(int address) {
    apply({.startingAddress = address});
}
void FixtureFormNotifier::updateActiveProfile(const FixtureProfile& profile) {
    apply({.activeProfile = profile});
}
void FixtureFormNotifier::updateProfileList(const std::vector<FixtureProfile>& profiles) {
    apply({.profileList = profiles});
}

} // namespace kl
