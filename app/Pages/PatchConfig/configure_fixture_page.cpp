/*
 * Keeps two views of one fixture in step: the texts the fields show and the working fixture held
 * by _form. start() reads the fixture through _guard, the form's change signal runs
 * afterFormChanged(), and the view reads everything again on changed. validate() judges the texts,
 * while saveNew() and saveEdit() store the form's fixture, which is why the field setters write
 * both. A link to a node takes the universe out of the user's hands. A successful save or delete
 * ends in closeWith(); a failed one leaves the page open for another try.
 */
#include "Pages/PatchConfig/configure_fixture_page.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/user_error.h"
#include "Controllers/Patch/fixture_hydration.h"
#include "Controllers/Patch/patch_rules.h"
#include "Pages/PatchConfig/device_port_choices.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/forms/fixture_form.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/repos/database_provider.h"
#include "Views/Widgets/number_pad.h"

namespace kl {

namespace {

const QString kLog = QString::fromLatin1(ConfigureFixtureState::kLogger);
const QString kSomethingWrong = QStringLiteral("Something went wrong. Please try again.");

QString orEmpty(const std::optional<QString>& s) {
    return s.value_or(QString());
}

} // namespace

// The base class takes services before the member list moves it into _s. Members are built in
// declaration order, so _form can read _args, which already holds what was moved out of args;
// _args has to stay declared before _form. A new fixture has no stored id, so its form gets none.
ConfigureFixtureState::ConfigureFixtureState(ProviderContainer& container,
                                             ConfigureFixtureArgs args,
                                             ConfigureFixtureServices services, QObject* parent)
    : PatchConfigPageState(services, parent), _container(container), _args(std::move(args)),
      _s(std::move(services)), _store(ShowStore::of(*container.read(databaseProvider))),
      _actions(container.read(fixtureActionsProvider)),
      _nodes(container.read(discoveredNodesProvider)),
      _form(std::make_unique<FixtureFormNotifier>(
          _args.newMode ? std::nullopt : std::optional<std::int64_t>(_args.fixtureId))) {
    // In new mode the fields are usable at once, before any read, and fillFromValue() never runs.
    // In edit mode _initialised stays false until the form first holds a value.
    if (_args.newMode) {
        _initialised = true;
        _name = orEmpty(_args.name);
    }
    connect(_form.get(), &FixtureFormNotifier::changed, this,
            &ConfigureFixtureState::afterFormChanged);
    // A node that appears or leaves is passed on as changed, so the view asks for the device list
    // and index again. The form itself is not touched.
    connect(_nodes.get(), &DiscoveredNodesNotifier::changed, this, &ConfigureFixtureState::changed);
}

// Defined here, not in the header, because the header only forward-declares FixtureFormNotifier
// and the unique_ptr needs the complete type to delete it.
ConfigureFixtureState::~ConfigureFixtureState() = default;

const std::optional<Fixture>& ConfigureFixtureState::value() const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::optional<Fixture> none;
    // A new form holds the blank fixture until the library fixture has been read.
    if (_args.newMode && !_loaded) return none;
    return _form->value();
}

bool ConfigureFixtureState::hasForm() const {
    return value().has_value();
}

QString ConfigureFixtureState::title() const {
    if (_args.newMode) return QStringLiteral("Patching New Fixture");
    // Opened by route with the fixture id alone, the page names the fixture once it is read.
    QString name = _args.name.value_or(value() ? value()->name : QString());
    // Reached with an empty name in args, with an unnamed fixture, or while nothing is loaded yet.
    if (name.isEmpty()) name = QStringLiteral("Fixture");
    return QStringLiteral("Editing ") + name;
}

QString ConfigureFixtureState::infoText() const {
    return QStringLiteral(
        "Patching fixtures is the backbone of creating shows! Make sure everything is correct "
        "before patching.\n\nIf you're patching multiples of the same fixture, the name, "
        "starting DMX address, and unique ID are all incremented automatically. All copies will "
        "show up in your fixture list in case you need to edit them.");
}

// ---- start ----------------------------------------------------------------------------

void ConfigureFixtureState::start() {
    // A second call does nothing, so the reads run once and cannot start the form over under the
    // user's edits.
    if (_started) return;
    _started = true;
    // The read lambdas capture copies of the store and the id, not this, so the reads themselves
    // touch no member of the page. The continuations do use this and run through _guard.
    const ShowStore st = _store;
    if (_args.newMode) {
        const auto patchId = _args.patchId;
        _guard
            .on(st.reading([st, patchId](SqlSession&) {
                return int(onWorker(st.patches->getFixtureIdsForPatch(patchId)).size());
            }))
            .then([this](int count) { readLibraryFixture(count); })
            .onFailed([this](const std::exception& e) { loadFailed(e); });
        return;
    }
    const auto id = _args.fixtureId;
    _guard
        .on(st.reading([st, id](SqlSession&) -> std::optional<Fixture> {
            // The result is nested twice: the outer level and the inner one can each be empty, and
            // both cases become a plain nullopt for the continuation.
            const auto f = hydrateFixtureByIdIn(st, id);
            if (!f || !*f) return std::nullopt;
            return **f;
        }))
        .then([this](std::optional<Fixture> f) {
            // A missing row is no exception: it is logged, the form stays unseeded, and the page
            // goes on without a fixture to edit.
            if (!f) {
                Logs::error.print(QStringLiteral("No stored fixture %1").arg(_args.fixtureId),
                                  {.name = kLog});
                return;
            }
            _form->seed(f);
        })
        .onFailed([this](const std::exception& e) { loadFailed(e); });
}

void ConfigureFixtureState::loadFailed(const std::exception& e) {
    toast(errorForUser(QString::fromUtf8(e.what()),
                       QStringLiteral("Could not read the fixture. Please try again."), kLog));
}

void ConfigureFixtureState::readLibraryFixture(int patchFixtureCount) {
    // The proposed id is the number of fixtures in the patch plus one: with 4 fixtures patched the
    // field shows "5". It is a count, not the highest id in use plus one. It is shown before the
    // second read starts, so the user can already change it.
    _uniqueId = QString::number(patchFixtureCount + 1);
    emit changed();
    _guard
        .on(_form->initializeFromParent(_store, _args.fixtureId, _args.patchId, _uniqueId,
                                        _args.profiles))
        .then([this] {
            // Has to come before afterFormChanged() below: until it is set, value() is empty in
            // new mode, so profileCandidates() returns nothing and selectProfile() does nothing.
            _loaded = true;
            // The read starts the form over; what the user typed meanwhile goes back in.
            if (!_name.isEmpty()) _form->updateName(_name);
            if (!_uniqueId.isEmpty()) _form->updateUniqueDmxId(_uniqueId);
            // 1 and 0 are the texts the fields begin with, so only other numbers are put back. A
            // start of 17 typed during the read goes into the form again; an untouched "1" leaves
            // the form's own start address as the read set it.
            if (const auto start = readFieldInteger(_start); start && *start != 1)
                _form->updateStartingAddress(*start);
            if (const auto u = readFieldInteger(_universe); u && *u != 0) _form->updateUniverse(*u);
            // After the library fixture's read, which starts the form over with the broadcast
            // address, so that the default device is the one that stays.
            applyDefaultDevice();
            afterFormChanged();
        })
        .onFailed([this](const std::exception& e) { loadFailed(e); });
}

// Three outcomes: no preference or an unreadable one changes nothing; a MAC whose node is not in
// the registry gives the broadcast address and an editable universe; a known node links the
// fixture to its port 0 and fixes the universe to that port's. In the last case a universe typed
// during the load is replaced.
void ConfigureFixtureState::applyDefaultDevice() {
    if (!_s.defaultDevice) return;
    const auto text = _s.defaultDevice();
    if (!text) return;
    const auto mac = nodeMacOf(*text);
    if (!mac) {
        // Nothing in the system writes this key; a value that is no MAC is left alone.
        Logs::warn.print(QStringLiteral("Ignoring default-device-prefs \"%1\"").arg(*text),
                         {.name = kLog});
        return;
    }
    const ArtnetNodeState* node = nodeOf(*mac);
    if (!node) {
        _universe = QStringLiteral("0");
        _universeEditable = true;
        _form->updateDeviceMac(Mac::broadcast);
        emit changed();
        return;
    }
    const int u = linkedUniverse(*node, 0);
    _universe = QString::number(u);
    _universeEditable = false;
    _form->updateDeviceMac(node->nodeId.mac, 0);
    _form->updateUniverse(u);
    emit changed();
}

// The broadcast address stands for "no device" and is never looked up. The result points into the
// registry's state, which changes as nodes come and go, so read it at once and do not keep it.
const ArtnetNodeState* ConfigureFixtureState::nodeOf(const Mac& mac) const {
    if (mac == Mac::broadcast) return nullptr;
    for (const auto& [id, state] : *_nodes->state())
        if (id.mac == mac) return &state;
    return nullptr;
}

void ConfigureFixtureState::showLinkedUniverse(const Fixture& f) {
    if (f.deviceMac == Mac::broadcast) return;
    _universeEditable = false;
    // When the node is not in the registry the text stays as the caller left it, so an offline
    // device still shows the fixture's stored universe, without letting the user edit it.
    if (const auto* node = nodeOf(f.deviceMac))
        _universe = QString::number(linkedUniverse(*node, f.devicePortIndex.value_or(0)));
}

void ConfigureFixtureState::fillFromValue() {
    const auto& f = *_form->value();
    _name = f.name;
    _start = f.startingDmxAddress ? QString::number(*f.startingDmxAddress) : QStringLiteral("1");
    _uniqueId = orEmpty(f.uniqueDmxId);
    _universe = f.universe ? QString::number(*f.universe) : QStringLiteral("0");
    // Last, because it may replace the universe text set just above with the one the node reports.
    showLinkedUniverse(f);
}

void ConfigureFixtureState::afterFormChanged() {
    if (!_form->value()) return;
    // The texts are filled from the form once only. Later form changes, which include those made
    // by the setters, must not write over what the user has typed.
    if (!_args.newMode && !_initialised) {
        _initialised = true;
        fillFromValue();
    }
    // A fixture without an active profile takes the first candidate on its own.
    if (!_form->value()->activeProfile) {
        // In new mode this list is empty while the library fixture is still being read, so the
        // automatic choice waits for _loaded. The choice goes through selectProfile() and so
        // counts as a changed profile when an edit is saved.
        const auto candidates = profileCandidates();
        if (!candidates.empty()) {
            selectProfile(candidates.front());
            return; // the form changes again
        }
    }
    emit changed();
}

// ---- fields ---------------------------------------------------------------------------

void ConfigureFixtureState::setName(const QString& name) {
    _name = name;
    _form->updateName(name);
    emit changed();
}

void ConfigureFixtureState::setUniqueId(const QString& id) {
    _uniqueId = id;
    _form->updateUniqueDmxId(id);
    emit changed();
}

void ConfigureFixtureState::setStart(int address) {
    _start = QString::number(address);
    _form->updateStartingAddress(address);
    // Checks again only while an error is showing, so a corrected address clears its message at
    // once, but a first entry raises no errors in other fields.
    if (!_errors.start.isEmpty()) validate();
    emit changed();
}

void ConfigureFixtureState::setUniverse(int universe) {
    // While a device is linked, the universe comes from its port and a typed one is ignored.
    if (!_universeEditable) return;
    _universe = QString::number(universe);
    _form->updateUniverse(universe);
    emit changed();
}

int ConfigureFixtureState::countValue() const {
    // An empty or unreadable count is taken as 1, so a save asks for at least one copy.
    return std::max(1, readFieldInteger(_count).value_or(1));
}

void ConfigureFixtureState::setCount(int count) {
    // Copies that run past the universe's end are stored there all the same; the patch map
    // shows them and the DMX writers keep to channels 1..512.
    _count = QString::number(std::max(1, count));
    emit changed();
}

// ---- devices --------------------------------------------------------------------------

std::vector<DevicePortOption> ConfigureFixtureState::deviceOptions() const {
    auto options = devicePortOptions(*_nodes->state());
    const auto& v = value();
    if (!v) return options;
    const Mac mac = v->deviceMac;
    // A linked node that has left the registry gets an entry of its own; otherwise the list would
    // have nothing to show for the fixture's device. The broadcast address needs none.
    const bool known = std::any_of(options.begin(), options.end(),
                                   [&](const DevicePortOption& o) { return o.mac == mac; });
    if (!known && mac != Mac::broadcast)
        options.push_back(DevicePortOption{.mac = mac, .label = QStringLiteral("(Offline)")});
    return options;
}

QStringList ConfigureFixtureState::deviceLabels() const {
    return labelsOf(deviceOptions());
}

int ConfigureFixtureState::deviceIndex() const {
    const auto& v = value();
    if (!v) return -1;
    const auto options = deviceOptions();
    // A port picked on this page goes before the stored one. The first pass wants both MAC and
    // port; the second takes the first entry with the MAC alone, so a port that is no longer
    // offered still shows the right device. With no match at all the index is 0; -1 means no
    // fixture is loaded.
    const auto port = _selectedPort ? _selectedPort : v->devicePortIndex;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].mac == v->deviceMac && options[i].port == port) return int(i);
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].mac == v->deviceMac) return int(i);
    return 0;
}

void ConfigureFixtureState::chooseDevice(int index) {
    const auto options = deviceOptions();
    if (saving() || index < 0 || index >= int(options.size()) || !value()) return;
    const auto& o = options[std::size_t(index)];
    // Set before the form is updated, since a form change can make the view ask for deviceIndex(),
    // which reads it.
    _selectedPort = o.port;
    if (!o.mac) {
        _form->updateDeviceMac(Mac::broadcast);
        // Unlinking keeps the universe last shown and lets the user edit it from there.
        _universeEditable = true;
    } else {
        _form->updateDeviceMac(*o.mac, o.port);
        // An entry without a universe leaves the present one in place, though the field is still
        // locked.
        if (o.universe) {
            _form->updateUniverse(*o.universe);
            _universe = QString::number(*o.universe);
        }
        _universeEditable = false;
    }
    emit changed();
}

// ---- profile --------------------------------------------------------------------------

std::vector<FixtureProfile> ConfigureFixtureState::profileCandidates() const {
    std::vector<FixtureProfile> out;
    const auto& v = value();
    if (!v) return out;
    auto add = [&out](const FixtureProfile& p) {
        // The parent's profiles come first and win over the fixture's own with the same id, so the
        // order here also decides which one afterFormChanged() picks by itself.
        if (std::none_of(out.begin(), out.end(),
                         [&](const FixtureProfile& c) { return c.id == p.id; }))
            out.push_back(p);
    };
    if (v->parentFixture)
        for (const auto& p : v->parentFixture->profileList)
            add(p);
    for (const auto& p : v->profileList)
        add(p);
    // Compared by name, not id: selectProfile() gives the chosen profile the id of the fixture's
    // own row, so an id test would miss the library entry it came from and list it twice.
    if (v->activeProfile && std::none_of(out.begin(), out.end(), [&](const FixtureProfile& c) {
            return c.name == v->activeProfile->name;
        }))
        out.push_back(*v->activeProfile);
    return out;
}

bool ConfigureFixtureState::hasProfile() const {
    return value() && value()->activeProfile;
}

QString ConfigureFixtureState::profileName() const {
    return hasProfile() ? value()->activeProfile->name : QString();
}

int ConfigureFixtureState::footprint() const {
    return hasProfile() ? int(value()->activeProfile->channels.size()) : 0;
}

QString ConfigureFixtureState::footprintText() const {
    return QStringLiteral("DMX Footprint: %1 channels").arg(footprint());
}

void ConfigureFixtureState::selectProfile(const FixtureProfile& profile) {
    if (!value()) return;
    FixtureProfileUpdate u;
    // Takes over the content of the chosen profile but keeps the id of the active one. With row 40
    // active, choosing candidate 7 gives a profile with the content of 7 and id 40, so saving does
    // not aim at the library's row. Without an active profile the id is 0.
    u.id = value()->activeProfile ? value()->activeProfile->id : 0;
    _profileChanged = true;
    _form->updateActiveProfile(profile.cloneWithUpdate(u));
}

void ConfigureFixtureState::openProfilePicker() {
    if (!value() || !_s.pickProfile || saving()) return;
    // The picker may answer after the page is gone; the QPointer is then null and the answer is
    // dropped. The number pads and the delete question use the same pattern.
    QPointer<ConfigureFixtureState> self(this);
    _s.pickProfile(profileCandidates(), *value(), [self](std::optional<FixtureProfile> p) {
        if (self && p) self->selectProfile(*p);
    });
}

// ---- number pads and information ------------------------------------------------------

void ConfigureFixtureState::editStart() {
    if (!base().editNumber || saving()) return;
    QPointer<ConfigureFixtureState> self(this);
    base().editNumber(page(), QStringLiteral("Set Starting DMX"),
                      readFieldInteger(_start).value_or(1), 1, kUniverseChannels, [self](int v) {
                          if (self) self->setStart(v);
                      });
}

void ConfigureFixtureState::editUniverse() {
    if (!_universeEditable || saving()) return;
    askUniverse(_universe, [this](int v) { setUniverse(v); });
}

void ConfigureFixtureState::editCount() {
    if (!base().editNumber || saving()) return;
    QPointer<ConfigureFixtureState> self(this);
    // From 1 up to the number pad's own maximum.
    base().editNumber(page(), QStringLiteral("Set Number of Fixtures"), countValue(), 1,
                      int(NumberPadBottomDrawer({}, {}, 0).max), [self](int v) {
                          if (self) self->setCount(v);
                      });
}

void ConfigureFixtureState::showStartInfo() {
    if (base().showInfo)
        base().showInfo(page(), QStringLiteral("Starting Channel"),
                        QStringLiteral("This value can be found on your fixture. If you haven't "
                                       "changed its settings, it is probably at channel 1."));
}

void ConfigureFixtureState::showUniverseInfo() {
    showUniverseHelp();
}

void ConfigureFixtureState::showGeneralInfo() {
    if (base().showInfo) base().showInfo(page(), QStringLiteral("General Info"), infoText());
}

// ---- saving ---------------------------------------------------------------------------

bool ConfigureFixtureState::validate() {
    // Builds a new set of errors each time, so messages for corrected fields disappear. Start
    // addresses 1 and 512 pass, 0 and 513 do not, nor does text that is no integer. The universe
    // is only checked for being non-empty.
    Errors e;
    if (_name.isEmpty()) e.name = QStringLiteral("Please enter a name");
    if (_uniqueId.isEmpty()) e.uniqueId = QStringLiteral("Please enter a unique ID.");
    const auto start = readFieldInteger(_start);
    if (_start.isEmpty())
        e.start = QStringLiteral("Please select a starting DMX address");
    else if (!start || *start < 1 || *start > kUniverseChannels)
        e.start = QStringLiteral("A starting DMX address must be between 1 and 512.");
    if (_universe.isEmpty()) e.universe = QStringLiteral("Please enter a universe.");
    _errors = e;
    emit changed();
    return e.name.isEmpty() && e.uniqueId.isEmpty() && e.start.isEmpty() && e.universe.isEmpty();
}

void ConfigureFixtureState::save() {
    if (saving()) return;
    // Comes first because saveNew() and saveEdit() dereference both the value and its active
    // profile without asking again.
    if (!hasProfile()) {
        toast(QStringLiteral("You must select a profile."));
        return;
    }
    if (!validate()) return;
    // Set before the work starts, so a second save(), a device choice or a number pad is refused
    // meanwhile. saveFailed() clears it.
    setSaving(true);
    if (_args.newMode)
        saveNew();
    else
        saveEdit();
}

void ConfigureFixtureState::saveFailed(const QString& error) {
    Logs::error.print(QStringLiteral("Failed to save fixture: ") + error, {.name = kLog});
    toast(kSomethingWrong);
    setSaving(false);
}

void ConfigureFixtureState::saveNew() {
    // A copy, so the results below are built from the fixture as it was sent, whatever happens to
    // the form in the meantime.
    const Fixture f = *value();
    const auto profile = toSnapshot(*f.activeProfile);
    _guard
        .on(_actions->patchFixtureCopies(toSnapshot(f), countValue(),
                                         f.brandName.isEmpty() ? std::nullopt
                                                               : std::optional(f.brandName),
                                         footprint(), profile))
        .then([this, f](CopiesResult r) {
            // A refused write arrives as a result with an error, not as an exception, so it has to
            // be checked here.
            if (!r.ok()) {
                saveFailed(r.error);
                return;
            }
            PatchPageResult out{PatchPageResult::Kind::fixtures, {}};
            for (const auto& c : r.copies) {
                // Everything the action computed for a copy (address, id, name, unique id)
                // replaces the value in f; the rest is shared by all copies.
                Fixture made = f.cloneWithUpdate({.startingAddress = c.startingDmxAddress,
                                                  .id = int(c.localId),
                                                  .name = c.name,
                                                  .uniqueDMXID = c.uniqueDmxId});
                // Each copy points at its own profile row, not at the library's.
                if (made.activeProfile && c.activeProfileId)
                    made.activeProfile->id = int(*c.activeProfileId);
                out.fixtures.push_back(std::move(made));
            }
            closeWith(out);
        });
}

void ConfigureFixtureState::saveEdit() {
    Fixture f = *value();
    std::optional<FixtureProfileSnapshot> chosen;
    // Left empty when no profile was selected, which tells the action that there is no profile
    // content to store.
    if (_profileChanged) chosen = toSnapshot(*f.activeProfile);
    // What the page does not edit stays as stored: creation time, brand, RDM model.
    FixtureSnapshot snap = toSnapshot(f);
    const ShowStore st = _store;
    _guard
        .on(st.reading([st, snap](SqlSession&) {
            auto out = snap;
            // If the row is no longer there, the snapshot goes on as the form made it.
            if (const auto stored = onWorker(st.fixtures->getById(snap.localId))) {
                out.createdOn = stored->createdOn;
                out.brandId = stored->brandId;
                out.rdmDeviceModel = stored->rdmDeviceModel;
                out.createdById = stored->createdById;
                // An id of 0 can come from selectProfile() on a fixture without an active profile.
                // It names no row, so the stored link is kept.
                if (!out.activeProfileId || *out.activeProfileId == 0)
                    out.activeProfileId = stored->activeProfileId;
            }
            return out;
        }))
        .then([this, f, chosen](FixtureSnapshot merged) { storeEdit(merged, f, chosen); })
        .onFailed([this](const std::exception& e) { saveFailed(QString::fromUtf8(e.what())); });
}

void ConfigureFixtureState::storeEdit(const FixtureSnapshot& merged, Fixture f,
                                      const std::optional<FixtureProfileSnapshot>& chosen) {
    _guard.on(_actions->saveEditedFixture(merged, f.brandName, chosen))
        .then([this, f](FixtureSnapshot saved) mutable {
            // The outcome is read from the action's status: a snapshot arrives here in the failed
            // case too, so its arrival alone does not mean the edit was stored.
            if (_actions->status() == ActionHolder::Status::failed) {
                saveFailed(_actions->error());
                return;
            }
            // The caller gets the fixture with the profile row id that was really saved, which may
            // differ from the one in the form.
            if (f.activeProfile && saved.activeProfileId)
                f.activeProfile->id = int(*saved.activeProfileId);
            closeWith({PatchPageResult::Kind::fixtures, {f}});
        });
}

void ConfigureFixtureState::requestDelete() {
    if (_args.newMode || saving() || !base().confirmDelete) return;
    QPointer<ConfigureFixtureState> self(this);
    base().confirmDelete(
        page(), QStringLiteral("Remove Fixture From Patch?"),
        QStringLiteral("You will no longer be able to send it messages."), [self] {
            // The question can be answered after the page has closed, so self is tested before
            // _guard is reached through it.
            if (!self) return;
            self->_guard.on(self->_actions->deleteFixture(self->_args.fixtureId))
                .then([self](WriteOutcome r) {
                    if (!self) return;
                    if (!r.ok()) {
                        self->toast(QStringLiteral("Could not remove the fixture: ") +
                                    errorForUser(r.error, QStringLiteral("Please try again."), kLog,
                                                 {kRefusedText}));
                        return;
                    }
                    self->closeWith({PatchPageResult::Kind::deleted, {}});
                });
        });
}

} // namespace kl
