#include "Pages/Profiles/profile_list_page.h"

#include "Controllers/Helpers/user_error.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/snapshots/fixture_profile_snapshot_provider.h"

#include <QPointer>

namespace kl {

namespace {
using AllProfiles = SnapshotStream<std::vector<FixtureProfileSnapshot>>;
}

ProfileListPageState::ProfileListPageState(ProviderContainer& container,
                                           std::vector<FixtureProfile> profiles, Fixture fixture,
                                           bool editingParent, ProfileListServices services,
                                           QObject* parent)
    : ProfilePageState(parent), _container(container), _profiles(std::move(profiles)),
      _fixture(std::move(fixture)), _editingParent(editingParent), _s(std::move(services)) {
    try {
        _stored = container.read(fixtureProfileSnapshotStreamProvider);
        connect(_stored.get(), &SnapshotStreamNotifier::changed, this,
                &ProfileListPageState::storedRowsChanged);
    } catch (const std::exception&) {
        _stored.reset(); // no database: the list shows what it was given
    }
    connect(container.read(currentUserIdProvider).get(), &CurrentUserIdNotifier::userIdChanged,
            this, &ProfileListPageState::entriesChanged);
}

ProfileListPageState::~ProfileListPageState() {
    if (_stored) {
        _stored.reset();
        _container.release(fixtureProfileSnapshotStreamProvider);
    }
}

void ProfileListPageState::storedRowsChanged() {
    auto* stream = static_cast<AllProfiles*>(_stored.get());
    if (!stream->hasData()) return;
    bool any = false;
    for (auto& p : _profiles) {
        if (p.id == 0) continue;
        for (const auto& row : *stream->value()) {
            if (row.localId != p.id) continue;
            try {
                FixtureProfile fresh = row.toFixtureProfile(p.name);
                if (!fresh.sameFields(p)) {
                    FixtureProfileUpdate u;
                    u.name = fresh.name;
                    u.channels = fresh.channels;
                    u.verified = fresh.verified;
                    u.createdBy = fresh.createdBy;
                    p = p.cloneWithUpdate(u);
                    any = true;
                }
            } catch (const std::exception&) {
                // An unreadable stored row leaves the entry as it was given.
            }
        }
    }
    if (any) emit entriesChanged();
}

QString ProfileListPageState::filterTooltip() const {
    return _verifiedOnly ? QStringLiteral("Show all profiles")
                         : QStringLiteral("Show verified only");
}

QString ProfileListPageState::emptyText() const {
    return _verifiedOnly
               ? QStringLiteral("No verified profiles found")
               : QStringLiteral("I'm not sure how you got here, but I don't see any profiles");
}

std::vector<int> ProfileListPageState::listed() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < _profiles.size(); ++i)
        if (!_verifiedOnly || _profiles[i].verified) out.push_back(int(i));
    return out;
}

const FixtureProfile* ProfileListPageState::at(int row) const {
    const auto l = listed();
    return row >= 0 && row < int(l.size()) ? &_profiles[std::size_t(l[std::size_t(row)])] : nullptr;
}

bool ProfileListPageState::isCurrent(const FixtureProfile& p) const {
    if (_editingParent || !_fixture.activeProfile) return false;
    return p.id == _fixture.activeProfile->id || p.softEquals(*_fixture.activeProfile);
}

bool ProfileListPageState::mayModify(const FixtureProfile& p) const {
    return userMayModifyProfile(p.createdBy, p.verified,
                                _container.read(currentUserIdProvider)->userId());
}

QVariantList ProfileListPageState::entries() const {
    QVariantList out;
    for (int i : listed()) {
        const auto& p = _profiles[std::size_t(i)];
        const bool current = isCurrent(p);
        const bool mine = mayModify(p);
        out << QVariantMap{
            {"name", p.name},
            {"subtitle", QStringLiteral("DMX Footprint: %1 channels").arg(p.channels.size())},
            {"verified", p.verified},
            {"current", current},
            {"canSelect", !current && !_editingParent},
            {"canDelete", !current && mine},
            {"canEdit", mine},
        };
    }
    return out;
}

void ProfileListPageState::toggleVerifiedOnly() {
    _verifiedOnly = !_verifiedOnly;
    emit entriesChanged();
}

void ProfileListPageState::tapEntry(int row) {
    if (_editingParent) return;
    select(row);
}

void ProfileListPageState::select(int row) {
    if (const auto* p = at(row)) _s.close(*p, std::nullopt);
}

void ProfileListPageState::view(int row) {
    if (const auto* p = at(row)) _s.openEditor(_fixture, *p, EditProfileMode::view, [](auto) {});
}

void ProfileListPageState::handBack(const FixtureProfile& p, bool replaceSameId) {
    if (!_editingParent) {
        _s.close(p, std::nullopt);
        return;
    }
    if (replaceSameId) {
        for (auto& e : _profiles)
            if (e.id == p.id) {
                e = p;
                break;
            }
    } else {
        _profiles.push_back(p);
    }
    emit entriesChanged();
}

void ProfileListPageState::clone(int row) {
    const auto* p = at(row);
    if (!p) return;
    QPointer<ProfileListPageState> self(this);
    _s.openEditor(_fixture, *p, EditProfileMode::clone, [self](std::optional<FixtureProfile> r) {
        if (self && r) self->handBack(*r, false);
    });
}

void ProfileListPageState::edit(int row) {
    const auto* p = at(row);
    if (!p || !mayModify(*p)) return;
    QPointer<ProfileListPageState> self(this);
    _s.openEditor(_fixture, *p, EditProfileMode::edit, [self](std::optional<FixtureProfile> r) {
        if (self && r) self->handBack(*r, true);
    });
}

void ProfileListPageState::add() {
    QPointer<ProfileListPageState> self(this);
    _s.openCreator(_fixture, [self](std::optional<FixtureProfile> r) {
        if (self && r) self->handBack(*r, false);
    });
}

void ProfileListPageState::requestDelete(QObject* context, int row) {
    const auto* p = at(row);
    if (!p || isCurrent(*p) || !mayModify(*p)) return;
    const int id = p->id;
    const QString name = p->name;
    QPointer<ProfileListPageState> self(this);
    _s.confirmDelete(context, name, [self, id, name] {
        if (self) self->deleteConfirmed(id, name);
    });
}

void ProfileListPageState::deleteConfirmed(int id, const QString& name) {
    _guard.on(_container.read(fixtureProfileActionsProvider)->deleteProfile(id))
        .then([this, id, name](const ProfileDeleteResult& r) { afterDelete(id, name, r); });
}

void ProfileListPageState::afterDelete(int id, const QString& name, const ProfileDeleteResult& r) {
    if (!r.ok()) {
        _s.toast(QStringLiteral("Could not delete %1: %2")
                     .arg(name, errorForUser(r.error, QStringLiteral("Please try again."),
                                             QStringLiteral("FixtureProfileList"),
                                             {FixtureProfileActionsNotifier::refusedText})));
        return;
    }
    std::erase_if(_profiles, [id](const FixtureProfile& e) { return e.id == id; });
    emit entriesChanged();
    _s.toast(QStringLiteral("Goodbye ") + name);
}

void ProfileListPageState::back() {
    if (_editingParent)
        _s.close(std::nullopt, _profiles);
    else
        _s.close(std::nullopt, std::nullopt);
}

} // namespace kl
