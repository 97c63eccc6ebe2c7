#include "Pages/Profiles/edit_profile_page.h"

#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/forms/profile_checks.h"

namespace kl {

EditProfilePageState::EditProfilePageState(ProviderContainer& container, Fixture fixture,
                                           FixtureProfile profile, EditProfileMode mode,
                                           ProfileEditorServices services, QObject* parent)
    : ProfilePageState(parent), _container(container), _fixture(std::move(fixture)),
      _profile(std::move(profile)), _mode(mode), _s(std::move(services)),
      _form(container, fixtureProfileFormProvider(std::nullopt)) {
    if (_mode == EditProfileMode::clone) {
        _title = QStringLiteral("Cloning ") + _profile.name;
        FixtureProfileUpdate u;
        u.id = 0;
        _profile = _profile.cloneWithUpdate(u);
    } else {
        _title = _profile.name;
    }
    _list = std::make_unique<CustomProfileChannelListTabState>(container, viewOnly());
    connect(_form.shared().get(), &FixtureProfileFormNotifier::changed, this,
            &EditProfilePageState::formChanged);
}

void EditProfilePageState::start() {
    _form->setProfile(_profile);
}

void EditProfilePageState::save() {
    if (viewOnly() || saving() || !_form->hasProfile()) return;
    FixtureProfile p = *_form->profile();
    const auto check = checkProfileForSave(p);
    _form->setProfile(p); // the default names stay in the form
    if (!check.passed()) {
        for (const auto& f : check.failures)
            _s.toast(f.message);
        emit scrollRequested(*check.channelIndex * 200.0 + 220.0, 220.0);
        return;
    }
    if (_mode == EditProfileMode::clone) {
        FixtureProfileUpdate u;
        u.id = 0;
        // A fixture being patched is not stored yet (id 0): the clone belongs to its library
        // fixture, as a custom profile does. Owned by no stored row, it would be refused.
        const int owner = _fixture.parentFixture ? _fixture.parentFixture->id : _fixture.id;
        if (owner > 0) u.fixtureId = owner;
        u.colorChannelMode = p.buildColorChannelMode();
        u.verified = false;
        p = p.cloneWithUpdate(u);
        // The clone is the user's own profile, whoever made its source: the ownership rule
        // lets its maker edit and delete it, and it uploads under their name.
        const QString user = _container.read(currentUserIdProvider)->userId();
        p.createdBy = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
    }
    storeAndClose(_container, _s, std::move(p));
}

} // namespace kl
