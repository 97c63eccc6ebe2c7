/*
 * Edits several patched fixtures at once: one device port, universe or profile chosen here is
 * applied to all the copies in _edited. start() reads the fixtures and open() works out what they
 * have in common, which decides what is offered. The choose and set methods change only the copies
 * and note what was touched. save() then walks the copies one after another: saveStep() reads the
 * stored rows, storeCopy() writes the differences and afterWrite() goes on to the next. Removal
 * runs through deleteStep() in the same way, and both stop at the first failure.
 */
#include "Pages/PatchConfig/multi_configure_page.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/user_error.h"
#include "Controllers/Patch/fixture_hydration.h"
#include "Pages/PatchConfig/device_port_choices.h"
#include "Providers/actions/fixture_profile_actions.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/repos/database_provider.h"

namespace kl {

namespace {

const QString kLog = QString::fromLatin1(MultiConfigureState::kLogger);

// True for a profile row that is tied to no library fixture and is no template. Only such a row
// may be overwritten by storeCopy(), since others can be in use elsewhere.
bool isOwnProfileRow(const FixtureProfileSnapshot& p) {
    return !p.fixtureLocalId && !p.isTemplate;
}

} // namespace

MultiConfigureState::MultiConfigureState(ProviderContainer& container, std::vector<int> fixtureIds,
                                         PatchPageServices services, QObject* parent)
    : PatchConfigPageState(std::move(services), parent), _container(container),
      _ids(std::move(fixtureIds)), _store(ShowStore::of(*container.read(databaseProvider))),
      _actions(container.read(fixtureActionsProvider)),
      _profileActions(container.read(fixtureProfileActionsProvider)),
      _nodes(container.read(discoveredNodesProvider)) {
    // The device choices are built from the registry's current state on each call, so a change
    // there must make the view ask again.
    connect(_nodes.get(), &DiscoveredNodesNotifier::changed, this, &MultiConfigureState::changed);
}

MultiConfigureState::~MultiConfigureState() = default;

void MultiConfigureState::start() {
    // Set in open() only, so start() can be called again after a failed read.
    if (_loaded) return;
    const ShowStore st = _store;
    const auto ids = _ids;
    _guard
        .on(st.reading([st, ids](SqlSession&) {
            std::vector<Fixture> out;
            for (const int id : ids)
                if (const auto f = hydrateFixtureByIdIn(st, id); f && *f) out.push_back(**f);
            return out;
        }))
        .then([this](std::vector<Fixture> fixtures) { open(std::move(fixtures)); })
        .onFailed([this](const std::exception& e) {
            toast(errorForUser(QString::fromUtf8(e.what()),
                               QStringLiteral("Could not read the fixtures. Please try again."),
                               kLog));
        });
}

// Derives the shared state from the copies, with the first one as the reference. With no fixtures
// the page still counts as loaded, and save() then closes it at once with an empty list.
void MultiConfigureState::open(std::vector<Fixture> fixtures) {
    _edited.clear();
    for (const auto& f : fixtures)
        _edited.push_back(f.cloneWithUpdate({}));
    _loaded = true;
    if (_edited.empty()) {
        emit changed();
        return;
    }
    const Fixture& first = _edited.front();
    _profileOptions = first.profileList;
    _parentFixture = first.parentFixture;
    _universe = QString::number(first.universe.value_or(0));
    _deviceMac = first.deviceMac;
    for (const auto& f : _edited) {
        // Only the MAC is compared: fixtures on two ports of one node still count as sharing a
        // device.
        if (f.deviceMac != *_deviceMac) _multipleDevices = true;
        // The parent's profile list can be offered only if every fixture has that same parent.
        // With parents A, A and B the third turns the list off, and so does a fixture without a
        // parent. The selection comes from the first fixture that has an active profile.
        if (_parentFixture && f.parentFixture && *f.parentFixture == *_parentFixture) {
            if (!_selectedProfile) _selectedProfile = f.activeProfile;
        } else {
            _showProfiles = false;
        }
    }
    if (_showProfiles && _parentFixture) _profileOptions = _parentFixture->profileList;
    // Fixtures of different parents may still run equal profiles. The list then holds just that
    // one profile, so the page can show it but offers no other.
    if (!_showProfiles && first.activeProfile &&
        std::all_of(_edited.begin(), _edited.end(), [&](const Fixture& f) {
            return f.activeProfile && f.activeProfile->softEquals(*first.activeProfile);
        })) {
        _showProfiles = true;
        _selectedProfile = first.activeProfile;
        _profileOptions = {*first.activeProfile};
    }
    // A fixture linked to a node follows its port's universe; the field is then read-only.
    _universeEditable = _multipleDevices || *_deviceMac == Mac::broadcast;
    emit changed();
}

// ---- devices --------------------------------------------------------------------------

std::vector<DevicePortOption> MultiConfigureState::deviceOptions() const {
    auto options = devicePortOptions(*_nodes->state());
    if (_multipleDevices) {
        // The placeholder takes index 0, which deviceIndex() returns for this case and
        // chooseDevice() ignores; "(No device)" and the ports each move down by one.
        options.insert(options.begin(),
                       DevicePortOption{.mac = Mac::broadcast,
                                        .port = -1,
                                        .label = QStringLiteral("(Multiple Devices)")});
        return options;
    }
    // A shared node that the registry does not list now gets an entry at the end. It has a MAC but
    // no port, which is how chooseDevice() recognises it, and deviceIndex() finds it by its MAC.
    if (_deviceMac && *_deviceMac != Mac::broadcast &&
        std::none_of(options.begin(), options.end(),
                     [&](const DevicePortOption& o) { return o.mac == _deviceMac; }))
        options.push_back(
            DevicePortOption{.mac = _deviceMac, .label = QStringLiteral("(Device Offline)")});
    return options;
}

QStringList MultiConfigureState::deviceLabels() const {
    return labelsOf(deviceOptions());
}

int MultiConfigureState::deviceIndex() const {
    // Index 0 is the right entry both for several devices and for none, because deviceOptions()
    // puts the matching entry first in either case.
    if (_multipleDevices || !_deviceMac || *_deviceMac == Mac::broadcast) return 0;
    const auto options = deviceOptions();
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].mac == _deviceMac) return int(i);
    return 0;
}

void MultiConfigureState::chooseDevice(int index) {
    const auto options = deviceOptions();
    if (saving() || index < 0 || index >= int(options.size())) return;
    const auto& o = options[std::size_t(index)];
    // The placeholder for fixtures on several devices, and the offline device they already
    // share, name no new choice: picking them again must leave every fixture as it is.
    if (_multipleDevices && index == 0) return;
    if (!o.port && o.mac && o.mac == _deviceMac) return;
    const Mac mac = o.mac.value_or(Mac::broadcast);
    for (auto& f : _edited) {
        f = f.cloneWithUpdate({.universe = o.universe, .deviceMAC = mac});
        // Assigned directly, so an option without a port clears the link to the old one.
        f.devicePortIndex = o.port;
    }
    _deviceMac = mac;
    _multipleDevices = false;
    _deviceChanged = true;
    // An option without a MAC is stored as broadcast and leaves the universe to the user; with a
    // node, the port decides it. If the option has no universe, the field keeps its text.
    _universeEditable = !o.mac;
    if (o.universe) _universe = QString::number(*o.universe);
    emit changed();
}

// Applies to every copy. Whether the universe may be edited at all is checked in editUniverse(),
// before the number pad opens.
void MultiConfigureState::setUniverse(int universe) {
    if (saving()) return;
    for (auto& f : _edited)
        f = f.cloneWithUpdate({.universe = universe});
    _universe = QString::number(universe);
    emit changed();
}

// ---- profiles -------------------------------------------------------------------------

QVariantList MultiConfigureState::profileRows() const {
    QVariantList out;
    if (!_showProfiles) return out;
    for (const auto& p : _profileOptions)
        out.push_back(QVariantMap{
            {"name", p.name},
            {"subtitle", QStringLiteral("DMX Footprint: %1 channels").arg(p.channels.size())}});
    return out;
}

QString MultiConfigureState::selectedProfileName() const {
    return _selectedProfile ? _selectedProfile->name : QString();
}

void MultiConfigureState::chooseProfile(const QString& name) {
    if (saving() || !_showProfiles) return;
    // Profiles are found by name, so of two with the same name the first is taken.
    const auto it = std::find_if(_profileOptions.begin(), _profileOptions.end(),
                                 [&](const FixtureProfile& p) { return p.name == name; });
    if (it == _profileOptions.end()) return;
    const FixtureProfile chosen = *it;
    for (auto& f : _edited) {
        // Copies without an active profile stay as they are. The others keep their own profile and
        // take over the chosen channels, colour mode and name; the update sets no id, since
        // saveStep() looks up the stored row by it. Each keeps its own address: a fixture at 17
        // stays at 17, and one without an address gets 1.
        if (!f.activeProfile) continue;
        FixtureProfileUpdate u;
        u.channels = chosen.channels;
        u.colorChannelMode = chosen.colorChannelMode;
        u.name = chosen.name;
        u.startingAddress = f.startingDmxAddress.value_or(1);
        f.activeProfile = f.activeProfile->cloneWithUpdate(u);
    }
    _selectedProfile = chosen;
    _profileChanged = true;
    emit changed();
}

// ---- number pads and information ------------------------------------------------------

void MultiConfigureState::editUniverse() {
    if (!_universeEditable || saving()) return;
    askUniverse(_universe, [this](int v) { setUniverse(v); });
}

void MultiConfigureState::showUniverseInfo() {
    showUniverseHelp();
}

void MultiConfigureState::showGeneralInfo() {
    if (base().showInfo)
        base().showInfo(
            page(), QStringLiteral("General Info"),
            QStringLiteral("Patching fixtures is the backbone of creating shows! Make sure "
                           "everything is correct before patching. \n\nIf you're patching "
                           "multiples of the same fixture, the name, starting DMX address, and "
                           "unique ID are all incremented automatically. All copies will show up "
                           "in your fixture list in case you need to edit them."));
}

// ---- saving ---------------------------------------------------------------------------

void MultiConfigureState::save() {
    if (saving() || !_loaded) return;
    setSaving(true);
    // Filled again only if a profile was picked on this page. Otherwise it stays empty and
    // storeCopy() leaves the profile rows alone.
    _chosen.reset();
    if (_profileChanged && _selectedProfile) _chosen = toSnapshot(*_selectedProfile);
    saveStep(0);
}

// Handles copy i and is called again with i + 1 once that one is stored, so writes never overlap.
// With three copies, the call with 3 closes the page.
void MultiConfigureState::saveStep(std::size_t i) {
    if (i == _edited.size()) {
        closeWith({PatchPageResult::Kind::fixtures, _edited});
        return; // saving stays set: the page is closing
    }
    const Fixture& f = _edited[i];
    const ShowStore st = _store;
    const auto fixtureId = f.id;
    const auto profileId =
        f.activeProfile ? std::optional<std::int64_t>(f.activeProfile->id) : std::nullopt;
    // Both rows are read just before they are written, so that the comparison in storeCopy() uses
    // their current state. Without an active profile, s.profile stays empty.
    _guard
        .on(st.reading([st, fixtureId, profileId](SqlSession&) {
            Stored s;
            if (profileId) s.profile = onWorker(st.profiles->getById(*profileId));
            s.fixture = onWorker(st.fixtures->getById(fixtureId));
            return s;
        }))
        .then([this, i](Stored s) { storeCopy(i, s); })
        .onFailed([this](const std::exception& e) { saveFailed(QString::fromUtf8(e.what())); });
}

void MultiConfigureState::storeCopy(std::size_t i, const Stored& stored) {
    const Fixture& f = _edited[i];
    FixtureSnapshot snap = toSnapshot(f);
    const auto& row = stored.fixture;
    // These columns are not edited here, so they are taken from the stored row. That also lets
    // snap equal the row when nothing was changed, updatedOn included, and the write can be
    // skipped.
    snap.serverId = row ? row->serverId : std::nullopt;
    snap.createdOn = row ? row->createdOn : std::nullopt;
    snap.activeProfileId = row ? row->activeProfileId : std::nullopt;
    snap.parentFixtureId = row ? row->parentFixtureId : std::nullopt;
    snap.brandId = row ? row->brandId : std::nullopt;
    snap.createdById = row ? row->createdById : std::nullopt;
    snap.updatedOn = row ? row->updatedOn : std::nullopt;
    snap.rdmDeviceModel = row ? row->rdmDeviceModel : std::nullopt;
    // Unless a device was picked, the row's own value stands, so that saving another change does
    // not touch the device link.
    if (!_deviceChanged && row) snap.deviceMac = row->deviceMac;

    std::optional<FixtureProfileSnapshot> profileWrite;
    bool ownRowNeeded = false;
    if (_chosen && f.activeProfile && stored.profile) {
        FixtureProfileSnapshot p = *stored.profile;
        p.channelsJson = _chosen->channelsJson;
        p.colorMode = _chosen->colorMode;
        p.name = _chosen->name;
        // A row that already holds the chosen channels, colour mode and name needs neither a write
        // nor a row of its own.
        if (p != *stored.profile) {
            if (isOwnProfileRow(*stored.profile))
                profileWrite = p;
            else
                ownRowNeeded = true; // never over a library or template profile
        }
    }
    QPointer<MultiConfigureState> self(this);
    const QString brand = f.brandName;
    if (ownRowNeeded) {
        // The fixture gets an own row with the chosen profile, in one transaction with it.
        _guard.on(_actions->saveEditedFixture(snap, brand, _chosen))
            .then([this, i](FixtureSnapshot) {
                afterWrite(i, _actions->status() != ActionHolder::Status::failed,
                           _actions->error());
            });
        return;
    }
    // Runs either at once or after the profile write, when storeCopy() has already returned. It
    // therefore captures copies; row is a reference here, but its value is what gets captured.
    auto storeFixture = [this, i, snap, row, brand] {
        if (row && snap == *row) {
            saveStep(i + 1);
            return;
        }
        _guard.on(_actions->upsertFixture(snap, brand)).then([this, i](FixtureSnapshot) {
            afterWrite(i, _actions->status() != ActionHolder::Status::failed, _actions->error());
        });
    };
    if (!profileWrite) {
        storeFixture();
        return;
    }
    // The profile goes first and the fixture follows only if that worked, so a failed profile
    // write ends the save before this fixture's row is touched.
    _guard.on(_profileActions->upsertProfile(*profileWrite))
        .then([this, storeFixture](ProfileWriteResult r) {
            if (!r.ok()) {
                saveFailed(r.error);
                return;
            }
            storeFixture();
        });
}

void MultiConfigureState::afterWrite(std::size_t i, bool ok, const QString& error) {
    if (!ok) {
        saveFailed(error);
        return;
    }
    saveStep(i + 1);
}

void MultiConfigureState::saveFailed(const QString& error) {
    // What was stored before the failure stays stored.
    Logs::error.print(QStringLiteral("Failed to save fixtures: ") + error, {.name = kLog});
    toast(QStringLiteral("Something went wrong. Please try again."));
    // The edits and their flags are kept, so another save starts again from the first copy and
    // skips fixture rows that already match.
    setSaving(false);
}

void MultiConfigureState::requestDelete() {
    if (saving() || !base().confirmDelete || _edited.empty()) return;
    QPointer<MultiConfigureState> self(this);
    base().confirmDelete(page(), QStringLiteral("Remove all these fixtures?"),
                         QStringLiteral("You will no longer be able to send them messages."),
                         [self] {
                             // The page may have closed while the question was open. The saving
                             // flag is set only after the user agrees, so declining leaves the
                             // page usable.
                             if (!self) return;
                             self->setSaving(true);
                             self->_deleted = 0;
                             self->deleteStep(0);
                         });
}

// Deletes one fixture after another and stops at the first refusal. If the third of five fails,
// _deleted is 2 and the page closes as changed; if the first fails, nothing is gone and the page
// stays open.
void MultiConfigureState::deleteStep(std::size_t i) {
    if (i == _edited.size()) {
        closeWith({PatchPageResult::Kind::deleted, {}});
        return;
    }
    _guard.on(_actions->deleteFixture(_edited[i].id)).then([this, i](WriteOutcome r) {
        if (r.ok()) {
            ++_deleted;
            deleteStep(i + 1);
            return;
        }
        toast(QStringLiteral("Could not remove %1: %2")
                  .arg(_edited[i].name, errorForUser(r.error, QStringLiteral("Please try again."),
                                                     kLog, {kRefusedText})));
        setSaving(false);
        // Some are gone already: the opener reads the patch again.
        if (_deleted > 0) closeWith({PatchPageResult::Kind::changed, {}});
    });
}

} // namespace kl
