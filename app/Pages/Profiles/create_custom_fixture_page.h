#pragma once
// CreateCustomFixturePageState: a fixture that is not in the shared library, defined in three
// steps (general data, the profile's starting point, the channels) and patched at once.
// "Patch!" stores the library fixture and its profile once (later taps open the configure step
// again for the same rows), then opens the configure step; when that closes with a result,
// this page closes with it. A failed store keeps the page open with the error, and "Patch!"
// does nothing while it stores. When the fixture was stored but its profile was not, the next
// "Patch!" stores only the profile, for that fixture: a second library fixture would be left
// behind without a profile.
//
// The fixture store and the configure step are services: the fixture actions and the
// configure-fixture page plug in there.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Pages/Profiles/create_custom_profile_page.h"

#include <QFuture>
#include <QStringList>

namespace kl {

struct ProfileWriteResult;

class SnapshotStreamNotifier;

struct CustomFixtureServices {
    std::function<void(const QString& text)> toast;
    std::function<void(QVariant result)> close;
    // Stores a library fixture, finding or making the brand of that name (none when empty);
    // yields the stored local id. Fails with the store's error.
    std::function<QFuture<std::int64_t>(const FixtureSnapshot&, const QString& brandName)>
        storeFixture;
    // Opens the configure step for the stored fixture; `done` gets its result (empty: none).
    std::function<void(std::int64_t fixtureLocalId, const QString& fixtureName,
                       const std::vector<FixtureProfile>& profiles,
                       std::function<void(QVariant)> done)>
        openConfigure;
};

class CreateCustomFixturePageState : public ProfilePageState {
    Q_OBJECT
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString fixtureName READ fixtureName WRITE setFixtureName NOTIFY fieldsChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY fieldsChanged)
    Q_PROPERTY(bool isPrivate READ isPrivate WRITE setPrivate NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY fieldsChanged)
    Q_PROPERTY(QObject* templatesTab READ templatesTab CONSTANT)
    Q_PROPERTY(QObject* channelList READ channelList CONSTANT)
public:
    static constexpr const char* productInfoText =
        "What IS it?!? We'll save this info for you separately, so adding more of these fixtures "
        "in the future is easier.";

    CreateCustomFixturePageState(ProviderContainer& container, std::optional<int> patchId,
                                 CustomFixtureServices services, QObject* parent = nullptr);
    ~CreateCustomFixturePageState() override;

    int step() const { return _step; }
    QString fixtureName() const { return _name; }
    QString manufacturer() const { return _brand; }
    bool isPrivate() const { return _private; }
    QString nameError() const { return _nameError; }
    ProfileTemplatesState* templatesTab() const { return _templates.get(); }
    CustomProfileChannelListTabState* channelList() const { return _list.get(); }
    FixtureProfileFormNotifier& form() const { return *_form; }
    std::optional<std::int64_t> storedFixtureId() const { return _storedFixture; }

    void setFixtureName(const QString& n);
    void setManufacturer(const QString& b);
    void setPrivate(bool p);
    Q_INVOKABLE QStringList brandSuggestions(const QString& typed) const;
    // The general form's check; true when it passes.
    Q_INVOKABLE bool validateGeneral();
    Q_INVOKABLE void setStep(int step);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void patch();
    Q_INVOKABLE void leave() { _s.close(QVariant()); }

signals:
    void stepChanged();
    void fieldsChanged();

private:
    void saveFailed(const QString& error);
    // Stores the profile for the stored fixture (the profile as it passed the check).
    void storeProfile(std::int64_t fixtureId, const QString& user, const FixtureProfile& checked);
    void afterProfileStored(std::int64_t fixtureId, const ProfileWriteResult& r);
    void openConfigure();

    ProviderContainer& _container;
    std::optional<int> _patchId;
    CustomFixtureServices _s;
    FormWatch<FixtureProfileFormNotifier> _form;
    std::unique_ptr<ProfileTemplatesState> _templates;
    std::unique_ptr<CustomProfileChannelListTabState> _list;
    std::shared_ptr<SnapshotStreamNotifier> _brands;
    int _step = 0;
    QString _name, _brand, _nameError;
    bool _private = false;
    std::optional<std::int64_t> _storedFixture;
    std::optional<FixtureProfile> _storedProfile;
    Timer _scrollTimer;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

// Stores a library fixture through the repositories as the user's write: the brand of that
// name is found (or stored as a new brand) first. The stand-in until the fixture actions exist.
QFuture<std::int64_t> storeLibraryFixture(ProviderContainer& container, FixtureSnapshot fixture,
                                          const QString& brandName);

} // namespace kl
