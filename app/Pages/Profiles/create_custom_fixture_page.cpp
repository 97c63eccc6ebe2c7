/*
 * Carries a new fixture from three form steps to two stored rows: the fixture first, then the
 * profile that needs the fixture's id. The template tab writes into the form this page holds, and
 * patch() checks that form before anything is stored. _storedFixture and _storedProfile record how
 * far storing has come, and patch() picks its entry point from them. The saving flag is raised
 * before the first write and drops on a reported failure or just before the configure step opens.
 */
#include "Pages/Profiles/create_custom_fixture_page.h"

#include "Controllers/Helpers/user_error.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/brand_snapshot_provider.h"

#include <QPointer>
#include <QPromise>

namespace kl {

namespace {
using Brands = SnapshotStream<std::vector<BrandSnapshot>>;
}

QFuture<std::int64_t> storeLibraryFixture(ProviderContainer& container, FixtureSnapshot fixture,
                                          const QString& brandName) {
    container.read(databaseProvider);
    auto fixtures = container.read(fixtureRepoProvider);
    auto brands = container.read(brandRepoProvider);
    const QString user = container.read(currentUserIdProvider)->userId();
    // An empty user id means nobody is signed in to credit, so the write carries no user instead
    // of an empty one.
    const std::optional<QString> userId = user.isEmpty() ? std::nullopt : std::optional(user);
    if (brandName.isEmpty()) return fixtures->upsert(fixture, WriteSource::user, userId);
    // Brand names match without regard to case: typing abc reuses a stored ABC instead of adding a
    // second brand. Both branches return a future, which unwrap() flattens into the one id that
    // the next step takes.
    return brands->getAll()
        .then([brands, brandName](const std::vector<BrandSnapshot>& all) {
            for (const auto& b : all)
                if (b.name.compare(brandName, Qt::CaseInsensitive) == 0)
                    return QtFuture::makeReadyFuture(b.localId);
            return brands->upsert(BrandSnapshot{.name = brandName}, WriteSource::user);
        })
        .unwrap()
        .then([fixtures, fixture, userId](std::int64_t brandId) mutable {
            // The brand id must be in the fixture before it is written. The lambda is mutable
            // because it changes its own copy.
            fixture.brandId = brandId;
            return fixtures->upsert(fixture, WriteSource::user, userId);
        })
        .unwrap();
}

CreateCustomFixturePageState::CreateCustomFixturePageState(ProviderContainer& container,
                                                           std::optional<int> patchId,
                                                           CustomFixtureServices services,
                                                           QObject* parent)
    : ProfilePageState(parent), _container(container), _patchId(patchId), _s(std::move(services)),
      _form(container, fixtureProfileFormProvider(std::nullopt)) {
    // Step 1 picks the starting point and step 2 edits the channels, so a choice made in the tab
    // moves straight to 2.
    _templates =
        std::make_unique<ProfileTemplatesState>(container, _form.shared(), [this] { setStep(2); });
    _list = std::make_unique<CustomProfileChannelListTabState>(container, false);
    try {
        _brands = container.read(brandSnapshotStreamProvider);
    } catch (const std::exception&) {
        _brands.reset(); // no suggestions without a database
    }
}

CreateCustomFixturePageState::~CreateCustomFixturePageState() {
    // Nothing is released when the constructor failed to read the stream. The page's own reference
    // goes before the container is told.
    if (_brands) {
        _brands.reset();
        _container.release(brandSnapshotStreamProvider);
    }
}

void CreateCustomFixturePageState::setFixtureName(const QString& n) {
    // An unchanged value emits nothing, so a QML field bound in both directions does not set off
    // further rounds.
    if (n == _name) return;
    _name = n;
    emit fieldsChanged();
}
void CreateCustomFixturePageState::setManufacturer(const QString& b) {
    if (b == _brand) return;
    _brand = b;
    emit fieldsChanged();
}
void CreateCustomFixturePageState::setPrivate(bool p) {
    if (p == _private) return;
    _private = p;
    emit fieldsChanged();
}

// Matches the typed text anywhere in a brand's name, ignoring case. Empty text lists every brand;
// the list is empty until the stream has data.
QStringList CreateCustomFixturePageState::brandSuggestions(const QString& typed) const {
    QStringList out;
    auto* b = static_cast<Brands*>(_brands.get());
    if (!b || !b->hasData()) return out;
    const QString t = typed.toLower();
    for (const auto& brand : *b->value())
        if (t.isEmpty() || brand.name.toLower().contains(t)) out << brand.name;
    return out;
}

// A name of spaces counts as empty. The error text changes here and not while typing, and is
// signalled when it differs from the last one.
bool CreateCustomFixturePageState::validateGeneral() {
    const QString e =
        _name.trimmed().isEmpty() ? QStringLiteral("Please enter a name.") : QString();
    if (e != _nameError) {
        _nameError = e;
        emit fieldsChanged();
    }
    return e.isEmpty();
}

// Takes the step as given and does no form check, so patch() tests the name again. next() and
// back() keep to steps 0 to 2.
void CreateCustomFixturePageState::setStep(int step) {
    if (step == _step) return;
    _step = step;
    emit stepChanged();
}

void CreateCustomFixturePageState::next() {
    if (_step == 0) {
        if (validateGeneral()) setStep(1);
    } else if (_step == 1) {
        // A channel count still in the field becomes a blank profile before the step changes.
        _templates->takeFieldForNext();
        setStep(2);
    }
}

void CreateCustomFixturePageState::back() {
    if (_step >= 1) setStep(_step - 1);
}

void CreateCustomFixturePageState::patch() {
    if (saving()) return;
    const QString name = _name.trimmed();
    const QString brand = _brand.trimmed();
    if (!_form->hasProfile()) return;
    if (name.isEmpty()) {
        _s.toast(QStringLiteral("Your fixture must have a name."));
        setStep(0);
        // Sets the field's own error too, so the general step shows what is missing.
        validateGeneral();
        return;
    }
    if (const auto failing = recordProfileCheckFailures(*_form)) {
        _s.toast(QStringLiteral(
            "Profile validation failed. Fix the highlighted channel and try again."));
        setStep(2);
        QPointer<CreateCustomFixturePageState> self(this);
        // The scroll target grows by 200 for each channel before the failing one: index 3 gives 3
        // * 200 + 250 = 850.
        const double offset = *failing * 200.0 + 250.0;
        // The scroll waits 250 ms after the switch to the channel step. The QPointer turns it into
        // nothing if the page is gone by then.
        _scrollTimer = clock().singleShot(std::chrono::milliseconds(250), [self, offset] {
            if (self) emit self->scrollRequested(offset, 250.0);
        });
        return;
    }
    if (_storedFixture && _storedProfile) {
        openConfigure();
        return;
    }
    const QString user = _container.read(currentUserIdProvider)->userId();
    // What passed the check is what is stored, whatever the form holds when the fixture is in.
    const FixtureProfile checked = *_form->profile();
    // Resumes after a profile write that failed: the fixture row exists, so its id is used again.
    if (_storedFixture) {
        setSaving(true);
        storeProfile(*_storedFixture, user, checked);
        return;
    }
    FixtureSnapshot f;
    f.name = name;
    f.createdOn = DateTime::nowUtc();
    f.createdById = user.isEmpty() ? std::nullopt : std::optional(user);
    // The page asks for private, the row holds the opposite.
    f.shared = !_private;
    f.isDeprecated = false;
    f.updatedOn = DateTime::nowUtc();
    f.verified = false;
    setSaving(true);
    QFuture<std::int64_t> stored;
    // The service may throw before it returns a future, which onFailed below would not see. Saving
    // is already on, so saveFailed() must switch it off here as well.
    try {
        stored = _s.storeFixture(f, brand);
    } catch (const std::exception& e) {
        saveFailed(QString::fromUtf8(e.what()));
        return;
    }
    _guard.on(stored)
        .then([this, user, checked](std::int64_t fixtureId) {
            // Remembered before the profile is tried, so a failure there does not lead to a second
            // fixture row.
            _storedFixture = fixtureId;
            storeProfile(fixtureId, user, checked);
        })
        .onFailed([this](const std::exception& e) { saveFailed(QString::fromUtf8(e.what())); });
}

void CreateCustomFixturePageState::saveFailed(const QString& error) {
    setSaving(false);
    _s.toast(QStringLiteral("Error saving fixture: ") +
             errorForUser(error, QStringLiteral("Please try again."),
                          QStringLiteral("CreateCustomFixture"),
                          {FixtureProfileActionsNotifier::refusedText}));
}

void CreateCustomFixturePageState::storeProfile(std::int64_t fixtureId, const QString& user,
                                                const FixtureProfile& checked) {
    // Works on a copy of the checked profile; the form is left as it is. The colour mode is worked
    // out from that same copy.
    FixtureProfileUpdate u;
    u.id = 0;
    u.colorChannelMode = checked.buildColorChannelMode();
    u.createdBy = user;
    u.verified = false;
    u.fixtureId = int(fixtureId);
    const FixtureProfile p = checked.cloneWithUpdate(u);
    _guard.on(_container.read(fixtureProfileActionsProvider)->upsertProfile(toSnapshot(p)))
        .then([this, fixtureId](const ProfileWriteResult& r) { afterProfileStored(fixtureId, r); });
}

void CreateCustomFixturePageState::afterProfileStored(std::int64_t fixtureId,
                                                      const ProfileWriteResult& r) {
    if (!r.ok()) {
        // The fixture stays stored and remembered; the next "Patch!" stores only its profile.
        saveFailed(r.error);
        return;
    }
    _storedFixture = fixtureId;
    // The configure step gets the profile as the store returned it, not the form's version.
    _storedProfile = r.snapshot.toFixtureProfile();
    setSaving(false);
    openConfigure();
}

void CreateCustomFixturePageState::openConfigure() {
    QPointer<CreateCustomFixturePageState> self(this);
    // Both stored values must be set; the two callers see to that. A result without a value leaves
    // this page open, so the user can press again.
    _s.openConfigure(*_storedFixture, _name.trimmed(), {*_storedProfile}, [self](QVariant r) {
        if (self && r.isValid()) self->_s.close(r);
    });
}

} // namespace kl
