/*
 * Loads one library fixture, lets the user edit its name, brand and profile list in a working
 * copy, and writes the name and brand back to the stored row. start() reads the fixture and
 * loaded() fills both the text fields and the form; the setters then keep the two in step, the
 * brand with a delay. save() checks the name, reads the row again and hands it to storeRow(),
 * which closes the page on success. Changes reach the view through the changed signal, and
 * database answers arrive through _guard.
 */
#include "Pages/PatchConfig/edit_parent_fixture_page.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/user_error.h"
#include "Controllers/Patch/fixture_hydration.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/forms/fixture_form.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/brand_snapshot_provider.h"

#include <QPointer>

namespace kl {

namespace {

const QString kLog = QString::fromLatin1(EditParentFixtureState::kLogger);
const QString kSomethingWrong = QStringLiteral("Something went wrong. Please try again.");

} // namespace

// The base is built first and gets services while it is still whole; only then is it moved into
// _s, which keeps the editProfiles callback that the base does not take.
EditParentFixtureState::EditParentFixtureState(ProviderContainer& container, int fixtureId,
                                               EditParentFixtureServices services, QObject* parent)
    : PatchConfigPageState(services, parent), _fixtureId(fixtureId), _s(std::move(services)),
      _store(ShowStore::of(*container.read(databaseProvider))),
      _actions(container.read(fixtureActionsProvider)),
      _brands(container, brandSnapshotStreamProvider),
      _form(std::make_unique<FixtureFormNotifier>(std::optional<std::int64_t>(fixtureId))) {
    connect(_form.get(), &FixtureFormNotifier::changed, this, &EditParentFixtureState::changed);
    // A brand stored meanwhile shows in the suggestions that are open.
    connect(_brands.get(), &SnapshotStreamNotifier::changed, this, [this] {
        // While a request is pending there is nothing to refresh: its timer will read the new
        // brand list anyway.
        if (_suggestionsOpen && !_pending) computeSuggestions();
    });
}

EditParentFixtureState::~EditParentFixtureState() = default;

QString EditParentFixtureState::status() const {
    switch (_load) {
    case Load::loading:
        return QStringLiteral("loading");
    case Load::error:
        return QStringLiteral("error");
    case Load::missing:
        return QStringLiteral("missing");
    case Load::loaded:
        return QStringLiteral("loaded");
    }
    return {};
}

QString EditParentFixtureState::title() const {
    switch (_load) {
    case Load::loading:
        return QStringLiteral("Loading...");
    case Load::error:
        return QStringLiteral("Error");
    case Load::missing:
        return QStringLiteral("Not Found");
    case Load::loaded:
        break;
    }
    // Once loaded, the title follows the working copy, so it changes as the name is typed.
    return shown() ? shown()->name : QString();
}

QString EditParentFixtureState::message() const {
    if (_load == Load::error) return QStringLiteral("Error loading fixture: ") + _loadError;
    if (_load == Load::missing) return QStringLiteral("Fixture not found");
    return {};
}

QString EditParentFixtureState::infoText() const {
    return QStringLiteral(
        "Patching fixtures is the backbone of creating shows! Make sure everything is correct "
        "before patching.\n\nHere you are editing the parent fixture, which means that when "
        "making instances of a fixture, it will be based on this master copy.");
}

const std::optional<Fixture>& EditParentFixtureState::shown() const {
    return _form->value() ? _form->value() : _stored;
}

// One profile gives "There is 1 profile."; none gives "There are 0 profiles.", as does a fixture
// that has not loaded.
QString EditParentFixtureState::profileCountText() const {
    const int n = shown() ? int(shown()->profileList.size()) : 0;
    return QStringLiteral("There %1%2 profile%3")
        .arg(n == 1 ? QStringLiteral("is ") : QStringLiteral("are "))
        .arg(n)
        .arg(n == 1 ? QStringLiteral(".") : QStringLiteral("s."));
}

// ---- loading ----------------------------------------------------------------------------

void EditParentFixtureState::start() {
    // The flag is never cleared, so a second call does nothing, even after a failed read.
    if (_started) return;
    _started = true;
    const ShowStore st = _store;
    const auto id = _fixtureId;
    using Read = std::pair<std::optional<Fixture>, bool>;
    // The read captures copies of the store and the id rather than this. Its answer pairs the
    // hydrated fixture with whether the row has a brand id, because the hydrated brand name alone
    // cannot tell a missing brand from a real one.
    _guard
        .on(st.reading([st, id](SqlSession&) -> Read {
            const auto f = hydrateFixtureByIdIn(st, id);
            if (!f || !*f) return {std::nullopt, false};
            const auto row = onWorker(st.fixtures->getById(id));
            return {**f, row && row->brandId};
        }))
        .then([this](Read r) { loaded(std::move(r.first), r.second); })
        .onFailed([this](const std::exception& e) {
            Logs::error.print(QStringLiteral("Failed to read fixture"),
                              {.error = QString::fromUtf8(e.what()), .name = kLog});
            _load = Load::error;
            // The user gets this fixed text; the exception's own text goes to the log only.
            _loadError = QStringLiteral("the fixture could not be read.");
            emit changed();
        });
}

void EditParentFixtureState::loaded(std::optional<Fixture> fixture, bool hasBrand) {
    if (!fixture) {
        _load = Load::missing;
        emit changed();
        return;
    }
    _stored = fixture;
    _form->seed(fixture);
    // The fields are filled once; from here on they follow the user's input alone.
    _name = fixture->name;
    // Without a brand row the hydrated fixture reads "Unknown Brand": the field stays empty,
    // and so does the working copy's brand, so that saving invents no brand of that name.
    _brand = hasBrand ? fixture->brandName : QString();
    _form->updateBrand(_brand);
    _load = Load::loaded;
    emit changed();
}

// ---- fields -----------------------------------------------------------------------------

void EditParentFixtureState::setName(const QString& name) {
    _name = name;
    _form->updateName(name);
    // The name is checked while typing only if an error is already showing, so the message goes
    // away with the first character typed but does not appear before a save was tried.
    if (!_nameError.isEmpty()) validate();
    emit changed();
}

void EditParentFixtureState::setBrand(const QString& text) {
    // Unchanged text with the list open starts no new delay. After the list was closed, the same
    // text opens it again.
    if (text == _brand && _suggestionsOpen) return;
    _brand = text;
    askSuggestions();
}

void EditParentFixtureState::brandFocused() {
    askSuggestions();
}

void EditParentFixtureState::askSuggestions() {
    // Hidden while being computed; asked again each time the text changes.
    _pending = true;
    _suggestionsOpen = true;
    QPointer<EditParentFixtureState> self(this);
    // The form's brand is not updated here but when the timer fires. Whoever needs it sooner, as
    // save() and chooseSuggestion() do, must cancel the timer and write the brand itself.
    _debounce = clock().singleShot(std::chrono::milliseconds(200), [self] {
        if (self) self->computeSuggestions();
    });
    emit changed();
}

// Empty text offers every brand, and before the brand list has arrived the result is empty. With
// "Acme" and "Macro" stored, "ac" gives both and "acm" only "Acme".
QStringList EditParentFixtureState::brandsMatching(const QString& text) const {
    QStringList out;
    const auto* brands = _brands.get();
    if (!brands->value()) return out;
    for (const auto& b : *brands->value())
        if (text.isEmpty() || b.name.contains(text, Qt::CaseInsensitive)) out << b.name;
    return out;
}

void EditParentFixtureState::computeSuggestions() {
    // Every request first hands the text to the working copy: the form's brand follows the
    // field.
    _form->updateBrand(_brand);
    _suggestions = brandsMatching(_brand);
    _pending = false;
    emit changed();
}

void EditParentFixtureState::chooseSuggestion(int index) {
    if (index < 0 || index >= _suggestions.size()) return;
    // A timer left running would fill the list again right after it is emptied below.
    _debounce.cancel();
    _brand = _suggestions[index];
    _form->updateBrand(_brand);
    _suggestions.clear();
    _suggestionsOpen = false;
    _pending = false;
    emit changed();
}

// A running timer is left alone: it still carries the typed brand into the form, while the list
// stays hidden because _suggestionsOpen is false.
void EditParentFixtureState::closeSuggestions() {
    if (!_suggestionsOpen) return;
    _suggestionsOpen = false;
    emit changed();
}

void EditParentFixtureState::showInfo() {
    if (base().showInfo) base().showInfo(page(), QStringLiteral("General Info"), infoText());
}

// The profile page works on the working copy's list. The list it hands back goes into the form
// only, where it changes the profile count and the fixture returned on closing; storeRow() does
// not write it. An answer without a list changes nothing.
void EditParentFixtureState::editProfiles() {
    if (!shown() || !_s.editProfiles || saving()) return;
    QPointer<EditParentFixtureState> self(this);
    _s.editProfiles(shown()->profileList, *shown(),
                    [self](std::optional<std::vector<FixtureProfile>> list) {
                        if (!self || !list) return;
                        self->_form->updateProfileList(*list);
                    });
}

// ---- saving and retiring ------------------------------------------------------------------

bool EditParentFixtureState::validate() {
    _nameError = _name.isEmpty() ? QStringLiteral("Please enter a name") : QString();
    emit changed();
    return _nameError.isEmpty();
}

void EditParentFixtureState::save() {
    if (saving() || _load != Load::loaded) return;
    if (!validate()) return;
    if (!_form->value()) return;
    // The brand as typed, also when its 200 ms have not passed yet.
    _debounce.cancel();
    _form->updateBrand(_brand);
    _pending = false;
    setSaving(true);
    // Copied after updateBrand(), so that it holds the brand as typed. Later steps use this copy
    // and not the form.
    const Fixture f = *_form->value();
    const ShowStore st = _store;
    const auto id = _fixtureId;
    // The row is read afresh because the page holds only the hydrated fixture. Columns that the
    // page does not edit thus keep their current stored values, and a row that has gone is
    // reported instead of being created again.
    _guard.on(st.reading([st, id](SqlSession&) { return onWorker(st.fixtures->getById(id)); }))
        .then([this, f](std::optional<FixtureSnapshot> row) {
            if (!row) {
                saveFailed(QStringLiteral("The fixture is no longer stored."));
                return;
            }
            storeRow(std::move(*row), f);
        })
        .onFailed([this](const std::exception& e) { saveFailed(QString::fromUtf8(e.what())); });
}

void EditParentFixtureState::storeRow(FixtureSnapshot row, Fixture shown) {
    // Only the row's own fields change: what the page does not edit stays as stored.
    row.name = shown.name;
    // The brand is found or made by its name; an empty name leaves the fixture without one.
    row.brandId.reset();
    row.updatedOn = DateTime::nowUtc();
    _guard.on(_actions->upsertFixture(row, shown.brandName))
        .then([this, shown](FixtureSnapshot) {
            // The future also completes normally when the action failed, so the holder's status
            // decides; without this check the page would close as if the fixture had been stored.
            if (_actions->status() == ActionHolder::Status::failed) {
                saveFailed(_actions->error());
                return;
            }
            setSaving(false);
            closeWith({PatchPageResult::Kind::fixtures, {shown}});
        })
        .onFailed([this](const std::exception& e) { saveFailed(QString::fromUtf8(e.what())); });
}

// Ends every failed save: the details go to the log, the user gets a general message, and clearing
// the saving flag lets the user try again with the fields as they are.
void EditParentFixtureState::saveFailed(const QString& error) {
    Logs::error.print(QStringLiteral("Failed to save fixture: ") + error, {.name = kLog});
    toast(kSomethingWrong);
    setSaving(false);
}

// Nothing happens without a confirmDelete service. The page may be gone by the time the user
// answers, hence the QPointer. On success the page closes with the same empty result as leave(); a
// refusal leaves it open with a message.
void EditParentFixtureState::requestDelete() {
    if (saving() || _load != Load::loaded || !base().confirmDelete) return;
    QPointer<EditParentFixtureState> self(this);
    base().confirmDelete(
        page(), QStringLiteral("Delete this fixture template?"),
        QStringLiteral("This will remove it from the fixture library, however any existing "
                       "child copies of it will still exist."),
        [self] {
            if (!self) return;
            self->_guard.on(self->_actions->deprecateFixture(self->_fixtureId))
                .then([self](WriteOutcome r) {
                    if (!self) return;
                    if (!r.ok()) {
                        self->toast(QStringLiteral("Could not delete the fixture: ") +
                                    errorForUser(r.error, QStringLiteral("Please try again."), kLog,
                                                 {kRefusedText}));
                        return;
                    }
                    self->closeWith({});
                });
        });
}

} // namespace kl
