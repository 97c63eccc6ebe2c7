#pragma once
// MultiConfigureState: several patched fixtures of one patch edited at once. All of them get
// one node port (or none), one universe, and one profile when they come from the same library
// fixture (or already carry alike profiles); then only what differs from the stored rows is
// written. Names, start addresses, unique ids, parents and brands stay as each fixture has
// them. It can also remove them all from the patch.
//
//   MultiConfigureState page(container, {3, 4, 5}, services);
//   page.start();                       // reads the fixtures
//   page.chooseDevice(1); page.chooseProfile("8ch"); page.save();
//
// A chosen profile goes into each fixture's own profile row; a fixture that still points at a
// library or template profile gets an own row instead, so a shared profile is never
// overwritten. UI thread only.

#include "Controllers/Helpers/show_store.h"
#include "Models/Data/device_port_option.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Pages/PatchConfig/patch_config_page.h"

#include <QStringList>
#include <QVariantList>

namespace kl {

class ProviderContainer;
class FixtureActionsNotifier;
class FixtureProfileActionsNotifier;
class DiscoveredNodesNotifier;

class MultiConfigureState : public PatchConfigPageState {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QStringList deviceLabels READ deviceLabels NOTIFY changed)
    Q_PROPERTY(int deviceIndex READ deviceIndex NOTIFY changed)
    Q_PROPERTY(QString universeText READ universeText NOTIFY changed)
    Q_PROPERTY(bool universeEditable READ universeEditable NOTIFY changed)
    Q_PROPERTY(bool showProfiles READ showProfiles NOTIFY changed)
    Q_PROPERTY(QVariantList profileRows READ profileRows NOTIFY changed)
    Q_PROPERTY(QString selectedProfileName READ selectedProfileName NOTIFY changed)
public:
    static constexpr const char* kLogger = "MultiConfigureFixture";

    MultiConfigureState(ProviderContainer& container, std::vector<int> fixtureIds,
                        PatchPageServices services, QObject* parent = nullptr);
    ~MultiConfigureState() override;

    QString title() const { return QStringLiteral("Updating Multiple Fixtures"); }
    bool loaded() const { return _loaded; }
    QStringList deviceLabels() const;
    int deviceIndex() const;
    QString universeText() const { return _universe; }
    bool universeEditable() const { return _universeEditable; }
    bool showProfiles() const { return _showProfiles; }
    QVariantList profileRows() const;
    QString selectedProfileName() const;

    const std::vector<Fixture>& editedFixtures() const { return _edited; }
    const std::vector<FixtureProfile>& profileOptions() const { return _profileOptions; }
    std::vector<DevicePortOption> deviceOptions() const;

    Q_INVOKABLE void start();
    // The working copies given directly (what start() does once it has read them).
    void open(std::vector<Fixture> fixtures);
    Q_INVOKABLE void chooseDevice(int index);
    Q_INVOKABLE void setUniverse(int universe);
    Q_INVOKABLE void chooseProfile(const QString& name);
    Q_INVOKABLE void editUniverse();
    Q_INVOKABLE void showUniverseInfo();
    Q_INVOKABLE void showGeneralInfo();
    Q_INVOKABLE void save();
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void leave() {
        if (!saving()) closeWith({});
    }

signals:
    void changed();

private:
    struct Stored {
        std::optional<FixtureProfileSnapshot> profile;
        std::optional<FixtureSnapshot> fixture;
    };
    void saveStep(std::size_t i);
    void storeCopy(std::size_t i, const Stored& stored);
    void afterWrite(std::size_t i, bool ok, const QString& error);
    void saveFailed(const QString& error);
    void deleteStep(std::size_t i);

    ProviderContainer& _container;
    std::vector<int> _ids;
    ShowStore _store;
    std::shared_ptr<FixtureActionsNotifier> _actions;
    std::shared_ptr<FixtureProfileActionsNotifier> _profileActions;
    std::shared_ptr<DiscoveredNodesNotifier> _nodes;
    bool _loaded = false;
    std::vector<Fixture> _edited;
    QString _universe = QStringLiteral("0");
    bool _universeEditable = true;
    std::optional<Mac> _deviceMac;
    bool _multipleDevices = false;
    std::shared_ptr<Fixture> _parentFixture;
    bool _showProfiles = true;
    std::optional<FixtureProfile> _selectedProfile;
    std::vector<FixtureProfile> _profileOptions;
    bool _profileChanged = false;
    bool _deviceChanged = false;
    std::optional<FixtureProfileSnapshot> _chosen;
    int _deleted = 0;
    // Last: its continuations go before anything they touch.
    FutureGuard _guard;
};

} // namespace kl
