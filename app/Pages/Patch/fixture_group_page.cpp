/*
 * Edits a working copy of a fixture group and writes it, or its deletion, through the page's
 * services. A group found in the patch is edited under its id, any other starts as a new one
 * filled from what was handed in. Ticks and name go into the form, whose changed() makes the page
 * read title and rows again. Save and delete share one busy flag, so neither starts while the
 * other's write runs.
 */
#include "Pages/Patch/fixture_group_page.h"

#include <algorithm>

namespace kl {

namespace {
// Compares whole groups with ==, not ids; -1 marks a group that is not in the patch, for which the
// page shows no delete.
int indexOfGroup(const Patch& patch, const FixtureGroup& group) {
    const auto& groups = patch.fixtureGroups;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == group) return int(i);
    return -1;
}
} // namespace

// The initialisers build on each other in the order of the class's fields: the index needs patch
// and group, the id needs the index, the form needs the id. A group with id 7 found in the patch
// gives the form key 7; with id 0, or not found, the key is empty.
ConfigureFixtureGroupPageState::ConfigureFixtureGroupPageState(ProviderContainer& container,
                                                               Patch patch, FixtureGroup group,
                                                               bool mayEdit,
                                                               GroupPageServices services,
                                                               QObject* parent)
    : QObject(parent), _patch(std::move(patch)), _group(std::move(group)),
      _groupIndex(indexOfGroup(_patch, _group)),
      _groupId(_groupIndex != -1 && _group.id > 0 ? std::optional<std::int64_t>(_group.id)
                                                  : std::nullopt),
      _canEdit(mayEdit), _nameText(_group.name), _s(std::move(services)),
      _form(container, fixtureGroupFormProvider(_groupId)) {
    connect(_form.get(), &FixtureGroupFormNotifier::changed, this,
            &ConfigureFixtureGroupPageState::changed);
    // Only a new group is filled in here. For a stored one this would lay the handed-in copy over
    // what the form holds for that id.
    if (!_groupId) {
        // A new group starts from what the fixtures tab handed in.
        _form->updateName(_group.name);
        _form->updatePatchId(_patch.id);
        _form->setFixtures(_group.fixtures);
    }
}

ConfigureFixtureGroupPageState::~ConfigureFixtureGroupPageState() = default;

QString ConfigureFixtureGroupPageState::title() const {
    const auto v = value();
    return v ? v->name : QStringLiteral("Loading...");
}

QVariantList ConfigureFixtureGroupPageState::rows() const {
    QVariantList out;
    const auto v = value();
    if (!v) return out;
    // Lists all fixtures of the patch, not just the members, so that others can be ticked.
    for (const auto& f : byStartAddress(_patch.fixtures)) {
        // Members are matched by id, since the form may hold other objects for the same fixtures.
        const bool member = std::any_of(v->fixtures.begin(), v->fixtures.end(),
                                        [&](const FixturePtr& m) { return m && m->id == f->id; });
        out.push_back(QVariantMap{{"id", f->id},
                                  {"name", f->name},
                                  {"subtitle", f->uniqueDmxId.value_or(QString())},
                                  {"ticked", member}});
    }
    return out;
}

// The form gets the patch's own fixture object; an id that is not in the patch is ignored.
void ConfigureFixtureGroupPageState::toggle(int fixtureId, bool ticked) {
    if (!hasForm()) return;
    for (const auto& f : _patch.fixtures)
        if (f->id == fixtureId) {
            if (ticked)
                _form->addFixture(f);
            else
                _form->removeFixture(f);
            return;
        }
}

void ConfigureFixtureGroupPageState::confirmName(const QString& text) {
    // The count is that of the patch as handed in: with 3 groups an empty field gives "Group 4".
    const QString name =
        text.isEmpty() ? QStringLiteral("Group %1").arg(_patch.fixtureGroups.size() + 1) : text;
    // Set before the form is told, so that a reader woken by the form's changed() already finds
    // the new name.
    _nameText = name;
    _form->updateName(name);
}

void ConfigureFixtureGroupPageState::save() {
    const auto v = value();
    if (!v || _saving || !_canEdit || !_s.upsertGroup) return;
    // Checked before the busy flag is set, so the page stays usable after the refusal.
    if (v->fixtures.empty()) {
        if (_s.toast) _s.toast(QStringLiteral("Please select at least one fixture."));
        return;
    }
    FixtureGroup g = v->copyWithMap({.patchId = _patch.id});
    FixtureGroupSnapshot snap{
        .localId = g.id, .name = g.name, .patchLocalId = g.patchId, .updatedOn = g.updatedOn};
    std::vector<std::int64_t> ids;
    for (const auto& f : g.fixtures)
        ids.push_back(f->id);
    _saving = true;
    emit changed();
    _guard.on(_s.upsertGroup(snap, ids))
        .then([this, g](std::pair<FixtureGroupSnapshot, QString> r) {
            _saving = false;
            emit changed();
            // Both tests are needed: a failed write hands back its input, and for a stored group
            // that already carries an id above 0.
            if (!r.second.isEmpty() || r.first.localId <= 0) {
                if (_s.toast)
                    _s.toast(
                        QStringLiteral("Error saving group: ") +
                        (r.second.isEmpty() ? QStringLiteral("nothing was stored") : r.second));
                return;
            }
            // A new group gets its id only from the write, so the stored id is put into the group
            // handed back.
            if (_s.close) _s.close({g.copyWithMap({.id = int(r.first.localId)}), false});
        });
}

void ConfigureFixtureGroupPageState::deleteGroup() {
    if (!_canEdit || _saving) return;
    // A group without a stored id has no row to delete; the page closes with the same result as
    // after a successful delete.
    if (_group.id <= 0 || !_s.deleteGroup) {
        if (_s.close) _s.close({std::nullopt, true});
        return;
    }
    _saving = true;
    emit changed();
    _guard.on(_s.deleteGroup(_group.id)).then([this](WriteOutcome r) {
        _saving = false;
        emit changed();
        if (!r.ok()) {
            if (_s.toast) _s.toast(QStringLiteral("Error deleting group: ") + r.error);
            return;
        }
        if (_s.close) _s.close({std::nullopt, true});
    });
}

// Closes with an empty result; edits in the form are not written.
void ConfigureFixtureGroupPageState::cancel() {
    if (_s.close) _s.close({});
}

} // namespace kl
