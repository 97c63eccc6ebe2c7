/*
 * Prepares a new fixture profile from a template or a channel count and saves it for an existing
 * fixture. Picking a template, using the number pad and typing a count all end in setProfile() on
 * one shared form, and the selection shown is read back from that form. The page then checks the
 * form, fills in the owner and fixture, and hands a copy to storeAndClose(). The check is a free
 * function that takes a form, so other pages can use it too.
 */
#include "Pages/Profiles/create_custom_profile_page.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/forms/profile_checks.h"
#include "Views/Widgets/number_pad.h"

#include <QPointer>

namespace kl {

namespace {
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
} // namespace

// Returns the index of the failing channel, or none when the check passes. None also comes back
// without a profile, so callers must test hasProfile() first.
std::optional<int> recordProfileCheckFailures(FixtureProfileFormNotifier& form) {
    if (!form.hasProfile()) return std::nullopt;
    FixtureProfile p = *form.profile();
    const auto check = checkProfileForSave(p);
    // The checked copy goes back into the form before the errors are set, so they land on the
    // profile as the check left it. The failures all belong to the one channel in channelIndex.
    form.setProfile(p);
    for (const auto& f : check.failures)
        form.setChannelError(*check.channelIndex, f.message, f.segment);
    return check.channelIndex;
}

ProfileTemplatesState::ProfileTemplatesState(ProviderContainer& container,
                                             std::shared_ptr<FixtureProfileFormNotifier> form,
                                             std::function<void()> moveToNextStep, QObject* parent)
    : QObject(parent), _container(container), _form(std::move(form)),
      _next(std::move(moveToNextStep)) {
    // Without templates the page still works: _templates stays null, the list is empty and blank
    // profiles can be made.
    try {
        _templates = container.read(genericFixtureProfilesProvider);
        connect(_templates.get(), &FixtureProfilesValueBase::changed, this,
                &ProfileTemplatesState::templatesArrived);
    } catch (const std::exception& e) {
        Logs::error.print("Template profiles are not available", {.error = e.what()});
    }
    // The selected index depends on the form's profile name, so a change in the form may change
    // it.
    connect(_form.get(), &FixtureProfileFormNotifier::changed, this,
            &ProfileTemplatesState::selectionChanged);
    // The templates may be there already, in which case no signal would come to start the first
    // selection.
    templatesArrived();
}

ProfileTemplatesState::~ProfileTemplatesState() {
    if (_templates) {
        _templates.reset();
        _container.release(genericFixtureProfilesProvider);
    }
}

void ProfileTemplatesState::templatesArrived() {
    emit templatesChanged();
    emit selectionChanged();
    // The flow starts from a template whenever there is one.
    if (!_form->hasProfile() && _templates && !_templates->value().empty()) selectTemplate(0);
}

QVariantList ProfileTemplatesState::templates() const {
    QVariantList out;
    if (!_templates) return out;
    for (const auto& t : _templates->value())
        out << QVariantMap{
            {"name", t.name},
            {"subtitle", QStringLiteral("DMX Footprint: %1 channels").arg(t.channels.size())}};
    return out;
}

// Compares names, so a profile renamed away from its template shows no selection (-1). With
// duplicates the first match is returned.
int ProfileTemplatesState::selectedIndex() const {
    if (!_templates) return -1;
    const QString name = _form->name();
    const auto& list = _templates->value();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return int(i);
    return -1;
}

void ProfileTemplatesState::setChannelCountText(const QString& t) {
    if (t == _countText) return;
    _countText = t;
    emit channelCountTextChanged();
}

// Goes from index to name to the first template of that name, which agrees with selectedIndex():
// for A, B, B, index 2 takes the profile at index 1, and 1 is shown as selected.
void ProfileTemplatesState::selectTemplate(int index) {
    if (!_templates || index < 0 || index >= int(_templates->value().size())) return;
    // Two templates of one name: the first is the one chosen.
    const QString name = _templates->value()[std::size_t(index)].name;
    for (const auto& t : _templates->value()) {
        if (t.name != name) continue;
        FixtureProfileUpdate u;
        u.id = 0;
        u.isTemplate = false;
        u.verified = false;
        // Only the template's name, channels and colour layout carry over: the library shares
        // its templates, and a profile made from one is the user's own, not shared with all.
        u.shared = false;
        _form->setProfile(t.cloneWithUpdate(u));
        return;
    }
}

void ProfileTemplatesState::createBlank(int channels) {
    // The count is held to 1 to 512, the size of a DMX universe: 0 gives 1 and 600 gives 512. The
    // new profile replaces the one in the form.
    auto p = createBlankFixtureProfile(std::clamp(channels, 1, 512));
    Logs::debug.print(QStringLiteral("created blank profile: ") + p.name);
    _form->setProfile(p);
}

void ProfileTemplatesState::openNewProfileSizePad(QObject* context) {
    QPointer<ProfileTemplatesState> self(this);
    // The pad can outlive this object, so its callback holds a QPointer. The blank profile is made
    // before the step moves, so the next step finds it in the form.
    NumberPadBottomDrawer pad(
        [self](double v) {
            if (!self) return;
            self->setChannelCountText(QString::number(int(v)));
            self->createBlank(int(v));
            if (self->_next) self->_next();
        },
        QStringLiteral("New Profile Size"), wholeNumber(_countText).value_or(1));
    pad.isDouble = false;
    pad.min = 1;
    pad.max = 512;
    pad.applyText = QStringLiteral("CREATE");
    showNumberPad(context, std::move(pad));
}

void ProfileTemplatesState::createFromField() {
    // No number in the field: nothing to make, and the step stays.
    const auto n = wholeNumber(_countText);
    if (!n) return;
    createBlank(*n);
    if (_next) _next();
}

void ProfileTemplatesState::takeFieldForNext() {
    const auto n = wholeNumber(_countText);
    if (!n) return;
    createBlank(*n);
    // Clearing the field uses the count up. Otherwise going back and pressing next again would
    // replace the edited profile with a new blank one. The caller moves the step itself, so _next
    // is not called here.
    setChannelCountText(QString());
}

CreateCustomProfilePageState::CreateCustomProfilePageState(ProviderContainer& container,
                                                           Fixture fixture,
                                                           ProfileEditorServices services,
                                                           QObject* parent)
    : ProfilePageState(parent), _container(container), _fixture(std::move(fixture)),
      _s(std::move(services)), _form(container, fixtureProfileFormProvider(std::nullopt)) {
    // This page has two steps, so the channels are step 1.
    _templates =
        std::make_unique<ProfileTemplatesState>(container, _form.shared(), [this] { setStep(1); });
    _list = std::make_unique<CustomProfileChannelListTabState>(container, false);
}

void CreateCustomProfilePageState::setStep(int step) {
    if (step == _step) return;
    _step = step;
    emit stepChanged();
}

void CreateCustomProfilePageState::next() {
    if (_step != 0) return;
    _templates->takeFieldForNext();
    setStep(1);
}

void CreateCustomProfilePageState::back() {
    if (_step >= 1) setStep(_step - 1);
}

void CreateCustomProfilePageState::save() {
    if (saving() || !_form->hasProfile()) return;
    if (const auto failing = recordProfileCheckFailures(*_form)) {
        // Index 2 scrolls to 2 * 200 + 250 = 650.
        emit scrollRequested(*failing * 200.0 + 250.0, 250.0);
        return;
    }
    const QString user = _container.read(currentUserIdProvider)->userId();
    FixtureProfileUpdate u;
    u.id = 0;
    u.colorChannelMode = _form->profile()->buildColorChannelMode();
    u.createdBy = user;
    // A fixture that has a parent files the profile under the parent's id, otherwise under its
    // own.
    u.fixtureId = _fixture.parentFixture ? _fixture.parentFixture->id : _fixture.id;
    u.verified = false;
    // The form keeps its profile unchanged; the clone alone carries the user and fixture.
    FixtureProfile p = _form->profile()->cloneWithUpdate(u);
    storeAndClose(_container, _s, std::move(p));
}

} // namespace kl
