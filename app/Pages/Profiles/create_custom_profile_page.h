#pragma once
// CreateCustomProfilePageState: a new profile for a fixture in two steps: a starting point on
// the templates step (a generic template, or a blank profile of a chosen size), then the
// channel list; "Save!" stores it for the fixture (its library fixture when it has one) as
// the signed-in user's and closes with it. ProfileTemplatesState is the templates step, which
// the custom fixture page shows as its middle step too.
//
// A failing channel stores nothing (the card shows the error); a failed store keeps the page
// open with the error; "Save!" does nothing while a save runs.

#include "Models/Data/fixture.h"
#include "Pages/Profiles/profile_page_base.h"
#include "Providers/forms/channel_list_tab_state.h"
#include "Providers/profiles/fixture_profile_providers.h"

#include <QVariantList>

namespace kl {

class ProfileTemplatesState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList templates READ templates NOTIFY templatesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString channelCountText READ channelCountText NOTIFY channelCountTextChanged)
public:
    static constexpr const char* infoText =
        "We suggest starting with one of the generic profiles provided. We know that doesn't "
        "cover everything though, so in the next step we'll get more detailed.";

    ProfileTemplatesState(ProviderContainer& container,
                          std::shared_ptr<FixtureProfileFormNotifier> form,
                          std::function<void()> moveToNextStep, QObject* parent = nullptr);
    ~ProfileTemplatesState() override;

    // {name, subtitle} of each template, in list order.
    QVariantList templates() const;
    // The row whose name is the form profile's name (the first such), or -1.
    int selectedIndex() const;
    QString channelCountText() const { return _countText; }
    void setChannelCountText(const QString& t);

    Q_INVOKABLE void selectTemplate(int index);
    // The "New Profile Size" pad (1..512, "CREATE").
    Q_INVOKABLE void openNewProfileSizePad(QObject* context);
    // The arrow beside the field: a blank profile of the field's number, then the next step.
    Q_INVOKABLE void createFromField();
    // "Next" on this step: a number in the field makes a blank profile and empties the field.
    void takeFieldForNext();
    void createBlank(int channels);

signals:
    void templatesChanged();
    void selectionChanged();
    void channelCountTextChanged();

private:
    void templatesArrived();
    ProviderContainer& _container;
    std::shared_ptr<FixtureProfileFormNotifier> _form;
    std::function<void()> _next;
    std::shared_ptr<FixtureProfileListValue> _templates;
    QString _countText;
};

class CreateCustomProfilePageState : public ProfilePageState {
    Q_OBJECT
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QObject* templatesTab READ templatesTab CONSTANT)
    Q_PROPERTY(QObject* channelList READ channelList CONSTANT)
public:
    CreateCustomProfilePageState(ProviderContainer& container, Fixture fixture,
                                 ProfileEditorServices services, QObject* parent = nullptr);

    int step() const { return _step; }
    ProfileTemplatesState* templatesTab() const { return _templates.get(); }
    CustomProfileChannelListTabState* channelList() const { return _list.get(); }
    FixtureProfileFormNotifier& form() const { return *_form; }

    Q_INVOKABLE void setStep(int step);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void save();
    Q_INVOKABLE void leave() { _s.close(std::nullopt); }

signals:
    void stepChanged();

private:
    ProviderContainer& _container;
    Fixture _fixture;
    ProfileEditorServices _s;
    FormWatch<FixtureProfileFormNotifier> _form;
    std::unique_ptr<ProfileTemplatesState> _templates;
    std::unique_ptr<CustomProfileChannelListTabState> _list;
    int _step = 0;
};

// Runs the save-time check on the form's profile and records every failure on its channel;
// the failing channel's index, or none.
std::optional<int> recordProfileCheckFailures(FixtureProfileFormNotifier& form);

} // namespace kl
