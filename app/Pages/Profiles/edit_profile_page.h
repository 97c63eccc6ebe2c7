#pragma once
// EditProfilePageState: one stored profile in view (read-only), edit (saved over itself) or
// clone mode (saved as a new profile of the page's fixture). The page puts the profile into the
// shared profile form when it is first shown and closes with the stored profile and its id.
// A failed or refused store keeps the page open with "Error saving profile: " and the error;
// "Save!" does nothing while a save runs.

#include "Models/Data/fixture.h"
#include "Pages/Profiles/profile_page_base.h"
#include "Providers/forms/channel_list_tab_state.h"

namespace kl {

class FixtureProfileActionsNotifier;

enum class EditProfileMode { view, edit, clone };

class EditProfilePageState : public ProfilePageState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool viewOnly READ viewOnly CONSTANT)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY formChanged)
    Q_PROPERTY(QObject* channelList READ channelList CONSTANT)
public:
    EditProfilePageState(ProviderContainer& container, Fixture fixture, FixtureProfile profile,
                         EditProfileMode mode, ProfileEditorServices services,
                         QObject* parent = nullptr);

    QString title() const { return _title; }
    bool viewOnly() const { return _mode == EditProfileMode::view; }
    bool hasProfile() const { return _form->hasProfile(); }
    CustomProfileChannelListTabState* channelList() const { return _list.get(); }
    FixtureProfileFormNotifier& form() const { return *_form; }

    // The page's first frame: the form takes the profile to edit.
    Q_INVOKABLE void start();
    Q_INVOKABLE void save();
    Q_INVOKABLE void back() { _s.close(std::nullopt); }

signals:
    void formChanged();

private:
    ProviderContainer& _container;
    Fixture _fixture;
    FixtureProfile _profile;
    EditProfileMode _mode;
    ProfileEditorServices _s;
    QString _title;
    FormWatch<FixtureProfileFormNotifier> _form;
    std::unique_ptr<CustomProfileChannelListTabState> _list;
};

} // namespace kl
