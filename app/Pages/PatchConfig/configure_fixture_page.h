#pragma once
// ConfigureFixtureState: the page that patches copies of a library fixture into a patch (new
// mode) or edits one patched fixture (edit mode): name, unique id, start address, universe,
// the link to a port of a node of the registry, and the profile.
//
//   ConfigureFixtureState page(container, {.fixtureId = libraryId, .patchId = 4}, services);
//   page.start();            // after the first frame: reads the fixture, the default device
//   page.setStart(17); page.setCount(3); page.save();
//
// Checks before anything is stored: a name, a unique id, a universe and a start address of 1
// to 512. The footprint is not weighed against the universe's end: a start of 512 takes a
// fixture of any size, and copies from it run on past 512 as computed. New copies go through
// patchFixtureCopies, an edit through saveEditedFixture (the chosen profile lands in the
// fixture's own profile row only).
//
// Reads the node registry (discoveredNodesProvider) live: the device list follows nodes as
// they come and go. UI thread only.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/device_port_option.h"
#include "Pages/PatchConfig/patch_config_page.h"

#include <QStringList>
#include <memory>

namespace kl {

class ProviderContainer;
class FixtureActionsNotifier;
class FixtureFormNotifier;
class DiscoveredNodesNotifier;
struct ArtnetNodeState;

struct ConfigureFixtureArgs {
    int fixtureId = 0; // new mode: the library fixture; edit mode: the stored fixture
    int patchId = 0;
    bool newMode = true;
    std::optional<QString> name;
    // New mode: profiles to offer when the library fixture owns none.
    std::optional<std::vector<FixtureProfile>> profiles;
};

struct ConfigureFixtureServices : PatchPageServices {
    // The profile list page in selection mode; `chosen` gets the picked profile, if any.
    std::function<void(std::vector<FixtureProfile> candidates, const Fixture& fixture,
                       std::function<void(std::optional<FixtureProfile>)> chosen)>
        pickProfile;
    // The "default-device-prefs" preference: a MAC text, or none when the key is absent.
    std::function<std::optional<QString>()> defaultDevice;
};

class ConfigureFixtureState : public PatchConfigPageState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool newMode READ newMode CONSTANT)
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(bool hasForm READ hasForm NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString uniqueId READ uniqueId NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString universeText READ universeText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool universeEditable READ universeEditable NOTIFY changed)
    Q_PROPERTY(QStringList deviceLabels READ deviceLabels NOTIFY changed)
    Q_PROPERTY(int deviceIndex READ deviceIndex NOTIFY changed)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed)
    Q_PROPERTY(QString profileName READ profileName NOTIFY changed)
    Q_PROPERTY(QString footprintText READ footprintText NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString uniqueIdError READ uniqueIdError NOTIFY changed)
    Q_PROPERTY(QString startError READ startError NOTIFY changed)
    Q_PROPERTY(QString universeError READ universeError NOTIFY changed)
    Q_PROPERTY(QString infoText READ infoText CONSTANT)
public:
    static constexpr const char* kLogger = "ConfigureFixture";

    ConfigureFixtureState(ProviderContainer& container, ConfigureFixtureArgs args,
                          ConfigureFixtureServices services, QObject* parent = nullptr);
    ~ConfigureFixtureState() override;

    QString title() const;
    bool newMode() const { return _args.newMode; }
    bool initialised() const { return _initialised; }
    bool hasForm() const;
    QString name() const { return _name; }
    QString uniqueId() const { return _uniqueId; }
    QString startText() const { return _start; }
    QString universeText() const { return _universe; }
    QString countText() const { return _count; }
    bool universeEditable() const { return _universeEditable; }
    QStringList deviceLabels() const;
    int deviceIndex() const;
    bool hasProfile() const;
    QString profileName() const;
    QString footprintText() const;
    QString nameError() const { return _errors.name; }
    QString uniqueIdError() const { return _errors.uniqueId; }
    QString startError() const { return _errors.start; }
    QString universeError() const { return _errors.universe; }
    QString infoText() const;

    // The working copy (none until it has loaded).
    const std::optional<Fixture>& value() const;
    // The choices of the device list as shown, "(Offline)" included.
    std::vector<DevicePortOption> deviceOptions() const;
    // The candidates the profile picker offers.
    std::vector<FixtureProfile> profileCandidates() const;
    int footprint() const;

    // After the first frame: loads the fixture and applies the default device.
    Q_INVOKABLE void start();
    Q_INVOKABLE void setName(const QString& name);
    Q_INVOKABLE void setUniqueId(const QString& id);
    Q_INVOKABLE void setStart(int address);
    Q_INVOKABLE void setUniverse(int universe);
    Q_INVOKABLE void setCount(int count);
    Q_INVOKABLE void chooseDevice(int index);
    Q_INVOKABLE void editStart();
    Q_INVOKABLE void editUniverse();
    Q_INVOKABLE void editCount();
    Q_INVOKABLE void showStartInfo();
    Q_INVOKABLE void showUniverseInfo();
    Q_INVOKABLE void showGeneralInfo();
    Q_INVOKABLE void openProfilePicker();
    void selectProfile(const FixtureProfile& profile);
    // Validates, then stores; a refusal shows under its field and stores nothing.
    Q_INVOKABLE bool validate();
    Q_INVOKABLE void save();
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void leave() { closeWith({}); }

signals:
    void changed();

private:
    struct Errors {
        QString name, uniqueId, start, universe;
    };
    void afterFormChanged();
    void applyDefaultDevice();
    void fillFromValue();
    void showLinkedUniverse(const Fixture& f);
    void readLibraryFixture(int patchFixtureCount);
    void loadFailed(const std::exception& e);
    void storeEdit(const FixtureSnapshot& merged, Fixture f,
                   const std::optional<FixtureProfileSnapshot>& chosen);
    void saveNew();
    void saveEdit();
    void saveFailed(const QString& error);
    int countValue() const;
    const ArtnetNodeState* nodeOf(const Mac& mac) const;

    ProviderContainer& _container;
    ConfigureFixtureArgs _args;
    ConfigureFixtureServices _s;
    ShowStore _store;
    std::shared_ptr<FixtureActionsNotifier> _actions;
    std::shared_ptr<DiscoveredNodesNotifier> _nodes;
    std::unique_ptr<FixtureFormNotifier> _form;
    bool _initialised = false;
    bool _started = false;
    bool _loaded = false;
    bool _universeEditable = true;
    bool _profileChanged = false;
    std::optional<int> _selectedPort;
    QString _name, _uniqueId, _start = QStringLiteral("1"), _universe = QStringLiteral("0"),
                              _count = QStringLiteral("1");
    Errors _errors;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
