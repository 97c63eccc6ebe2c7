/*
 * Keeps the in-memory copies of a patch and of a fixture group while they are edited. List edits
 * copy the current list, change the copy and pass it down to one method that swaps the whole value
 * and emits changed: replace for patches, apply for groups. Seeding comes first, since edits on an
 * empty form do nothing. The patch form also raises its version with each change, before the
 * signal, so a listener reads the new count.
 */
#include "Providers/forms/patch_forms.h"

#include <algorithm>

namespace kl {

// Seeding with an empty patch also marks the form as seeded, so a stored patch offered later
// through seed is ignored. The version is already 1 when the caller gets the form.
std::unique_ptr<PatchFormNotifier> PatchFormNotifier::forNewPatch() {
    auto f = std::make_unique<PatchFormNotifier>();
    f->seed(Patch(QString(), {}, 0));
    return f;
}

void PatchFormNotifier::seed(const std::optional<Patch>& stored) {
    // A missing patch returns before _seeded is set, so it does not use up the one seed.
    if (_seeded || !stored) return;
    _seeded = true;
    _value = stored;
    ++_version;
    emit changed();
}

// Counts as a change as well: the version goes up rather than back to 0, so a version remembered
// from before the reset cannot match by accident.
void PatchFormNotifier::reset() {
    _seeded = false;
    _value.reset();
    ++_version;
    emit changed();
}

// Skips the _seeded test that seed makes, so it overwrites edits. Without a stored patch the
// working copy stays as it is.
void PatchFormNotifier::retake(const std::optional<Patch>& stored) {
    if (!stored) return;
    _seeded = true;
    _value = stored;
    ++_version;
    emit changed();
}

// Takes the patch by value, so callers can build it from fields of _value: it is complete before
// _value is overwritten.
void PatchFormNotifier::replace(Patch p) {
    _value = std::move(p);
    ++_version;
    emit changed();
}

void PatchFormNotifier::updateFixtures(std::vector<FixturePtr> fixtures) {
    if (!_value) return;
    // The patch is built anew, so each field that should survive has to be named here; one left
    // out would fall back to its default on the next fixture edit.
    replace(Patch(_value->name, std::move(fixtures), _value->id,
                  PatchOptions{.lastChannelValues = _value->lastChannelValues,
                               .selectedFixtureGroup = _value->selectedFixtureGroup,
                               .fixtureGroups = _value->fixtureGroups,
                               .localId = _value->localId}));
}

void PatchFormNotifier::addFixture(const FixturePtr& f) {
    if (!_value || !f) return;
    auto list = _value->fixtures;
    // Drops the entry with the same id before appending, which keeps ids unique and lets the newer
    // object win: adding 2 to 1, 2, 3 gives 1, 3, 2. Null entries are left in place.
    std::erase_if(list, [&](const FixturePtr& x) { return x && x->id == f->id; });
    list.push_back(f);
    updateFixtures(std::move(list));
}

void PatchFormNotifier::removeFixture(const FixturePtr& f) {
    if (!_value || !f) return;
    auto list = _value->fixtures;
    std::erase_if(list, [&](const FixturePtr& x) { return x && x->id == f->id; });
    // Runs even if no entry matched, so the version rises and changed is emitted for an unchanged
    // list too.
    updateFixtures(std::move(list));
}

void PatchFormNotifier::updateFixtureGroups(std::vector<FixtureGroup> groups) {
    if (!_value) return;
    replace(Patch(_value->name, _value->fixtures, _value->id,
                  PatchOptions{.lastChannelValues = _value->lastChannelValues,
                               .selectedFixtureGroup = _value->selectedFixtureGroup,
                               .fixtureGroups = std::move(groups),
                               .localId = _value->localId}));
}

void PatchFormNotifier::addFixtureGroup(const FixtureGroup& g) {
    if (!_value) return;
    auto list = _value->fixtureGroups;
    // Same rule as for fixtures: a group with a known id is replaced by the new one and moves to
    // the end.
    std::erase_if(list, [&](const FixtureGroup& x) { return x.id == g.id; });
    list.push_back(g);
    updateFixtureGroups(std::move(list));
}

void PatchFormNotifier::removeFixtureGroup(const FixtureGroup& g) {
    if (!_value) return;
    auto list = _value->fixtureGroups;
    std::erase_if(list, [&](const FixtureGroup& x) { return x.id == g.id; });
    updateFixtureGroups(std::move(list));
}

std::unique_ptr<FixtureGroupFormNotifier> FixtureGroupFormNotifier::forNewGroup() {
    auto f = std::make_unique<FixtureGroupFormNotifier>();
    f->seed(FixtureGroup(0, QString(), {}, {}, 0));
    return f;
}

void FixtureGroupFormNotifier::seed(const std::optional<FixtureGroup>& stored) {
    if (_seeded || !stored) return;
    _seeded = true;
    _value = stored;
    emit changed();
}

// The one place where group edits land. The test for a value here is what lets updateName,
// updatePatchId and setFixtures go without their own.
void FixtureGroupFormNotifier::apply(const FixtureGroupUpdate& u) {
    if (!_value) return;
    _value = _value->copyWithMap(u);
    emit changed();
}

void FixtureGroupFormNotifier::updateName(const QString& name) {
    apply({.name = name});
}

void FixtureGroupFormNotifier::updatePatchId(int patchId) {
    apply({.patchId = patchId});
}

void FixtureGroupFormNotifier::setFixtures(std::vector<FixturePtr> fixtures) {
    apply({.fixtures = std::move(fixtures)});
}

void FixtureGroupFormNotifier::addFixture(const FixturePtr& f) {
    // Tested here as well as in apply, because the list is read from _value before apply is
    // reached.
    if (!_value || !f) return;
    auto list = _value->fixtures;
    list.push_back(f);
    setFixtures(std::move(list));
}

void FixtureGroupFormNotifier::removeFixture(const FixturePtr& f) {
    if (!_value || !f) return;
    auto list = _value->fixtures;
    std::erase_if(list, [&](const FixturePtr& x) { return x && x->id == f->id; });
    setFixtures(std::move(list));
}

} // namespace kl
