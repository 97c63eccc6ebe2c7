/*
 * Keeps the state behind one patch's page and turns taps into calls on the services it was given.
 * Rows come from the stored fixture snapshots until the working copy arrives, and from the working
 * copy after that. Each change first marks the affected rows stale, then emits `changed`, whose
 * first slot, refreshRows, rebuilds just those rows before the bindings read them. Pages opened
 * from here answer through callbacks, which either edit the working copy directly or reseed it
 * from the stored patch. Three things arrive in no fixed order (the working copy, the right to
 * edit and the first frame), so the start-up step is tried again after each of them.
 */
#include "Pages/Patch/single_patch_page.h"

#include "Controllers/Helpers/user_error.h"

#include <QPointer>
#include <algorithm>
#include <unordered_map>

namespace kl {

namespace {

const QString kNoFixturesToast =
    QStringLiteral("You need to patch your fixtures before you can control them.");
// The pages that this version does not have yet: the control stays, dimmed, and says why.
const QString kNoCreateShow =
    QStringLiteral("Creating a show is not available in this version yet.");
const QString kNoPlayShow = QStringLiteral("Playing a show is not available in this version yet.");
const QString kNoShowQueue = QStringLiteral("Show queues are not available in this version yet.");
const QString kNoPanel = QStringLiteral("Cue panels are not available in this version yet.");
const QString kCreateShowRoute = QStringLiteral("create-show");
const QString kPlayShowRoute = QStringLiteral("play-show");
const QString kShowQueueRoute = QStringLiteral("single-effects-panel");
const QString kPanelRoute = QStringLiteral("queue-playback-panel");

// Copies the rows and gives each the same reason, because availability depends on the route table
// and not on the single row. An empty reason is still inserted, so QML finds the key in every row.
QVariantList withReason(const QVariantList& rows, const QString& reason) {
    QVariantList out;
    for (const auto& r : rows) {
        auto m = r.toMap();
        m.insert(QStringLiteral("reason"), reason);
        out.push_back(m);
    }
    return out;
}

} // namespace

// The plural covers zero as well: 0 gives "Contains 0 fixtures", 1 gives "Contains 1 fixture".
QString groupRowSubtitle(int n) {
    return QStringLiteral("Contains %1 fixture%2").arg(n).arg(n == 1 ? "" : "s");
}

namespace {

// A fixture's row of the list; no profile: not configured.
QVariantMap fixtureRow(int id, const QString& name, const std::optional<QString>& profile,
                       std::optional<int> universe, std::optional<int> address, bool ticked) {
    // The address text depends on the start address alone: universe 2 with address 17 reads "U2 ·
    // 17", a missing universe counts as 0, and without an address the text is empty whatever the
    // universe.
    return {{"id", id},
            {"name", name},
            {"subtitle", profile ? *profile : QStringLiteral("Not configured!")},
            {"address", address ? QStringLiteral("U%1 · %2").arg(universe.value_or(0)).arg(*address)
                                : QString()},
            {"selected", ticked}};
}

} // namespace

// Takes its own copy, so the patch's own order stays untouched. The universe plays no part:
// addresses 17, none, 1 come out as none, 1, 17, and address 1 of universe 2 stands before address
// 5 of universe 1.
std::vector<FixturePtr> byStartAddress(std::vector<FixturePtr> fixtures) {
    std::stable_sort(fixtures.begin(), fixtures.end(), [](const auto& a, const auto& b) {
        return a->startingDmxAddress.value_or(0) < b->startingDmxAddress.value_or(0);
    });
    return fixtures;
}

// Members are initialised in the order the class declares them, so `_patchId` is already set when
// the two watches below test it. With an id of 0 or less both stay empty, and the other methods
// have to allow for a null `_form` and `_stored`.
SinglePatchPageState::SinglePatchPageState(ProviderContainer& container, int patchId, QString name,
                                           SinglePatchServices services, QObject* parent)
    : QObject(parent), _patchId(patchId), _name(std::move(name)), _s(std::move(services)),
      // Nothing is stored under id 0: the page says so.
      _stored(_patchId > 0 ? FormWatch<PatchValue>(container, patchProvider(_patchId))
                           : FormWatch<PatchValue>()),
      _form(_patchId > 0 ? FormWatch<PatchFormHolder>(
                               container, patchFormProvider(std::optional<std::int64_t>(_patchId)))
                         : FormWatch<PatchFormHolder>()) {
    // First of all the page's own slots, so a list's rows are new before anything reads them.
    connect(this, &SinglePatchPageState::changed, this, &SinglePatchPageState::refreshRows);
    if (_patchId > 0) {
        _listed = container.watch(fixtureSnapshotsByPatchIdStreamProvider(_patchId));
        _profiles = container.watch(fixtureProfileSnapshotStreamProvider);
        // Either stream can arrive first; listed() needs both, so the rows stay empty until the
        // second one has a value.
        const auto relist = [this] {
            if (patch()) return; // the working copy's rows stand
            _patchRowsStale = true;
            emit changed();
        };
        connect(_listed.get(), &SnapshotStreamNotifier::changed, this, relist);
        connect(_profiles.get(), &SnapshotStreamNotifier::changed, this, relist);
    }
    // Builds the first rows by hand: both stale flags start out true, and no `changed` has been
    // emitted yet that would do it.
    refreshRows();
    if (_patchId <= 0) return;
    // The working copy follows the stored patch: every page opened from here stores its
    // changes itself, so the stored patch is the truth once its stream has caught up.
    connect(_stored.get(), &StoreQueryBase::changed, this, [this] {
        // Reseeds before the raised state is computed, since hasFixtures() reads the working copy.
        // The patch rows are not marked stale here; the form's own signal below does that.
        _form->reseed();
        recomputeRaised();
        emit changed();
        configureOnStart();
    });
    connect(_form.get(), &PatchFormNotifier::changed, this, [this] {
        _patchRowsStale = true;
        emit changed();
    });
    // Until the answer is in, `_canEdit` is false and the page is read-only. Without the service
    // the question counts as answered at once and the page stays read-only.
    if (_s.mayEditPatch)
        _guard.on(_s.mayEditPatch(_patchId)).then([this](bool ok) {
            _canEdit = ok;
            _editKnown = true;
            emit changed();
            configureOnStart();
        });
    else
        _editKnown = true;
}

SinglePatchPageState::~SinglePatchPageState() = default;

// Returns a reference, so the empty case needs an object that outlives the call. The reference
// points into the form's value; methods that go on to call a service mostly take a copy with
// `const auto p`.
const std::optional<Patch>& SinglePatchPageState::patch() const {
    static const std::optional<Patch> none;
    return _form ? _form->value() : none;
}

QString SinglePatchPageState::title() const {
    const auto& p = patch();
    return p ? p->name : _name;
}

bool SinglePatchPageState::listed() const {
    return _listed && _listed->value() && _profiles && _profiles->value();
}

// Snapshot rows end the loading state early: once they can be drawn, the page no longer waits for
// the hydrated patch.
bool SinglePatchPageState::loading() const {
    return _stored && _stored->loading() && !listed();
}

// A stream that has not answered yet is not "missing"; only an answer without a patch is, or a
// page opened without a stored id.
bool SinglePatchPageState::missing() const {
    return !_stored || (_stored->hasData() && !_stored->value()->has_value());
}

// The working copy decides as soon as it exists, even when it is empty; the snapshots count only
// before that, so the other tabs can be opened early.
bool SinglePatchPageState::hasFixtures() const {
    if (const auto& p = patch()) return !p->fixtures.empty();
    return listed() && !_listed->value()->empty();
}

bool SinglePatchPageState::interactionAvailable() const {
    return _s.routeExists && _s.routeExists(QStringLiteral("patch-interaction"));
}

bool SinglePatchPageState::routeExists(const QString& route) const {
    return _s.routeExists && _s.routeExists(route);
}

void SinglePatchPageState::say(const QString& text) const {
    if (_s.toast) _s.toast(text);
}

// Needs the working copy and not just the snapshot rows, because what the button does starts from
// a Patch.
bool SinglePatchPageState::mainButtonVisible() const {
    if (!patch() || !_canEdit) return false;
    if (_multi) return routeExists(QStringLiteral("multi-fixture-edit"));
    return true;
}

QString SinglePatchPageState::mainButtonReason() const {
    if (_multi || _tab == 0) return {};
    if (_tab == 1) {
        if (_showsSubTab == 0) return routeExists(kCreateShowRoute) ? QString() : kNoCreateShow;
        return routeExists(kShowQueueRoute) ? QString() : kNoShowQueue;
    }
    return routeExists(kPanelRoute) ? QString() : kNoPanel;
}

// Runs as the first slot of `changed`. A method that alters a row's source must set the matching
// stale flag before it emits, or the old rows stay on screen.
void SinglePatchPageState::refreshRows() {
    const auto update = [this](QVariantList& last, QVariantList now,
                               void (SinglePatchPageState::*signal)()) {
        // Equal rows send no signal, so the list view keeps its model and its place. The new rows
        // are stored before the signal, as its receivers read them through the property.
        if (now == last) return;
        last = std::move(now);
        emit(this->*signal)();
    };
    if (_patchRowsStale) {
        _patchRowsStale = false;
        _fixtureModel->set(fixtureRows());
        _groupModel->set(groupRows());
    }
    if (!_otherRowsStale) return;
    _otherRowsStale = false;
    update(_showRows, withReason(_shows, routeExists(kPlayShowRoute) ? QString() : kNoPlayShow),
           &SinglePatchPageState::showsChanged);
    update(_queueRows, withReason(_queues, routeExists(kShowQueueRoute) ? QString() : kNoShowQueue),
           &SinglePatchPageState::queuesChanged);
    update(_panelRows, withReason(_panels, routeExists(kPanelRoute) ? QString() : kNoPanel),
           &SinglePatchPageState::panelsChanged);
}

// The name for the show page is looked up in the rows last set, so an id that is not among them
// does nothing, not even a toast.
void SinglePatchPageState::openShow(int showId) {
    for (const auto& r : _shows) {
        const auto m = r.toMap();
        if (m.value(QStringLiteral("id")).toInt() != showId) continue;
        if (!routeExists(kPlayShowRoute) || !_s.openShow) {
            say(kNoPlayShow);
            return;
        }
        _s.openShow(showId, m.value(QStringLiteral("name")).toString());
        return;
    }
}

void SinglePatchPageState::openShowQueue(int queueId) {
    if (!routeExists(kShowQueueRoute) || !_s.openShowQueue) {
        say(kNoShowQueue);
        return;
    }
    _s.openShowQueue(queueId);
}

void SinglePatchPageState::openPanel(int panelId) {
    if (!routeExists(kPanelRoute) || !_s.openPanel) {
        say(kNoPanel);
        return;
    }
    _s.openPanel(panelId);
}

// Uses the plain count, without adding one: a patch with two groups proposes "Group 2", and one
// with none, or no working copy yet, "Group 0".
QString SinglePatchPageState::newGroupProposal() const {
    const auto& p = patch();
    return QStringLiteral("Group %1").arg(p ? int(p->fixtureGroups.size()) : 0);
}

QVariantList SinglePatchPageState::fixtureRows() const {
    QVariantList out;
    // Ticks are matched by id, not by pointer, so they hold when the working copy is reseeded with
    // new fixture objects.
    const auto ticked = [this](std::int64_t id) {
        return std::any_of(_selected.begin(), _selected.end(),
                           [&](const FixturePtr& s) { return s->id == id; });
    };
    if (const auto& p = patch()) {
        for (const auto& f : byStartAddress(p->fixtures))
            out.push_back(
                fixtureRow(f->id, f->name,
                           f->activeProfile ? std::optional(f->activeProfile->name) : std::nullopt,
                           f->universe, f->startingDmxAddress, ticked(f->id)));
        return out;
    }
    if (!listed()) return out;
    // In the working copy's order: the patch's, then by start address.
    std::unordered_map<std::int64_t, const FixtureProfileSnapshot*> profiles;
    // The map and the sorted list below hold pointers into the watched values, which spares
    // copying the snapshots; they are valid only within this call.
    for (const auto& pr : *_profiles->value())
        profiles.emplace(pr.localId, &pr);
    std::vector<const FixtureSnapshot*> rows;
    for (const auto& f : *_listed->value())
        rows.push_back(&f);
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
        return a->startingDmxAddress.value_or(0) < b->startingDmxAddress.value_or(0);
    });
    // A profile id that matches no snapshot leaves `profile` empty, so the row reads "Not
    // configured!" just like a fixture without a profile.
    for (const auto* f : rows) {
        std::optional<QString> profile;
        if (f->activeProfileId)
            if (const auto it = profiles.find(*f->activeProfileId); it != profiles.end())
                profile = it->second->profileName();
        out.push_back(fixtureRow(int(f->localId), f->name, profile, f->universe,
                                 f->startingDmxAddress, ticked(f->localId)));
    }
    return out;
}

// Groups have no snapshot rows to fall back on: the list is empty until the working copy arrives.
QVariantList SinglePatchPageState::groupRows() const {
    QVariantList out;
    const auto& p = patch();
    if (!p) return out;
    for (const auto& g : p->fixtureGroups)
        out.push_back(QVariantMap{{"id", g.id},
                                  {"name", g.name},
                                  {"subtitle", groupRowSubtitle(int(g.fixtures.size()))}});
    return out;
}

void SinglePatchPageState::setShowList(QObject* list) {
    _showList = list;
    emit changed();
}

void SinglePatchPageState::setQueueList(QObject* list) {
    _queueList = list;
    emit changed();
}

// Keeps the rows as given; refreshRows adds the reasons. Unlike panels and queues, shows also
// decide whether the buttons are raised, hence the extra step.
void SinglePatchPageState::setShows(QVariantList shows) {
    _shows = std::move(shows);
    _otherRowsStale = true;
    recomputeRaised();
    emit changed();
}

void SinglePatchPageState::setPanels(QVariantList panels) {
    _panels = std::move(panels);
    _otherRowsStale = true;
    emit changed();
}

void SinglePatchPageState::setQueues(QVariantList queues) {
    _queues = std::move(queues);
    _otherRowsStale = true;
    emit changed();
}

void SinglePatchPageState::selectShowsSubTab(int subTab) {
    if (subTab != 0 && subTab != 1) return;
    _showsSubTab = subTab;
    emit changed();
}

// Can be called repeatedly; only the first call for a stored patch has an effect.
void SinglePatchPageState::firstFrameShown() {
    if (_rememberedOnce || _patchId <= 0) return;
    _rememberedOnce = true;
    _firstFrame = true;
    if (_s.rememberLastPatch) _s.rememberLastPatch(_patchId);
    configureOnStart();
}

void SinglePatchPageState::configureOnStart() {
    // The working copy and the user's right to edit arrive after the first frame here, so the
    // start-up step waits for both instead of being skipped; it still runs once per page.
    if (!_openFixtureOnStart || !_toAdd || !_firstFrame || !_editKnown) return;
    const auto p = patch();
    if (!p || missing() || p->id <= 0) return;
    // Spent before the right to edit is checked, so a user who may not edit uses up the attempt
    // too, and later stream updates cannot open the page a second time.
    _openFixtureOnStart = false;
    if (!_canEdit || !_s.openAddFixture || _toAdd->id <= 0) return;
    QPointer<SinglePatchPageState> self(this);
    _s.openAddFixture(*_toAdd, *p, [self](const QVariant& r) {
        // Stored copies reach the working copy through the patch's stream.
        if (self && self->_form && isChangedResult(r)) self->_form->reseed();
    });
}

// Deletion is tested first, because it needs no round trip through the store. A result that is
// neither deleted nor changed, as when the user just left, leaves the working copy alone.
void SinglePatchPageState::afterConfigure(const FixturePtr& f, const QVariant& r) {
    if (!_form || !f) return;
    // Deleted on the configure page: out of the list at once. Saved fixtures come back through
    // the patch's stream; nothing else changes the list.
    if (isDeletedResult(r))
        _form->removeFixture(f);
    else if (isChangedResult(r))
        _form->reseed();
}

// Emits nothing itself, so callers emit `changed` afterwards. On the Panels tab the result is
// false, whatever the panels.
void SinglePatchPageState::recomputeRaised() {
    const bool r = _tab == 0 ? hasFixtures() : _tab == 1 ? !_shows.isEmpty() : false;
    if (r == _raised) return;
    _raised = r;
}

// The fixture check comes before the same-tab check, so a refused tap shows the toast each time
// and puts the page back on the Fixtures tab.
void SinglePatchPageState::selectTab(int tab) {
    if (tab < 0 || tab > 2) return;
    if (tab != 0 && !hasFixtures()) {
        _tab = 0;
        if (_s.toast) _s.toast(kNoFixturesToast);
        emit changed();
        return;
    }
    if (tab == _tab) return;
    _tab = tab;
    recomputeRaised();
    emit changed();
}

void SinglePatchPageState::selectSubTab(int subTab) {
    if (subTab != 0 && subTab != 1) return;
    _subTab = subTab;
    emit changed();
}

void SinglePatchPageState::openPatchMap() {
    if (_s.openPatchMap && _patchId > 0) _s.openPatchMap(_patchId);
}

// Searches the working copy only. While the list still shows snapshot rows this finds nothing, and
// the taps that depend on it do nothing.
FixturePtr SinglePatchPageState::fixtureById(int id) const {
    const auto& p = patch();
    if (!p) return nullptr;
    for (const auto& f : p->fixtures)
        if (f->id == id) return f;
    return nullptr;
}

// Live control takes a group, so one is made up for the call from all fixtures and the channels
// they share; it is not added to the patch.
void SinglePatchPageState::interactAll() {
    if (!interactionAvailable() || !_s.openInteraction) return;
    const auto p = patch();
    std::vector<FixturePtr> all = p ? p->fixtures : std::vector<FixturePtr>{};
    auto common = buildCommonChannelListFromFixtureList(all);
    _s.openInteraction(QStringLiteral("patch-interaction"),
                       FixtureGroup(0, QStringLiteral("All Fixtures"), all, common, 0), _patchId);
}

void SinglePatchPageState::interactFixture(int fixtureId) {
    const auto f = fixtureById(fixtureId);
    if (!f || !_s.openInteraction || !_s.routeExists ||
        !_s.routeExists(QStringLiteral("patch-fixture-interaction")))
        return;
    _s.openInteraction(QStringLiteral("patch-fixture-interaction"),
                       FixtureGroup(0, f->name, {f}, buildCommonChannelListFromFixtureList({f}), 0),
                       _patchId);
}

void SinglePatchPageState::interactGroup(int groupId) {
    const auto p = patch();
    if (!p || !_s.openInteraction || !_s.routeExists ||
        !_s.routeExists(QStringLiteral("patch-group-interaction")))
        return;
    for (const auto& g : p->fixtureGroups)
        if (g.id == groupId)
            _s.openInteraction(QStringLiteral("patch-group-interaction"), g, _patchId);
}

// In multi-select, unticking the last fixture does not leave the mode; cancelMultiSelect or the
// main button does. Outside it, the page opens only for a user who may edit.
void SinglePatchPageState::openFixture(int fixtureId) {
    const auto f = fixtureById(fixtureId);
    if (!f) return;
    if (_multi) {
        // A tap ticks or unticks while several are being chosen.
        const auto it = std::find_if(_selected.begin(), _selected.end(),
                                     [&](const FixturePtr& s) { return s->id == fixtureId; });
        if (it == _selected.end())
            _selected.push_back(f);
        else
            _selected.erase(it);
        _patchRowsStale = true;
        emit changed();
        return;
    }
    if (!_s.openConfigure || !_canEdit) return;
    // The configure page may outlive this state, so the callback holds a QPointer, which becomes
    // null when the state is destroyed. It also keeps the fixture itself, for afterConfigure to
    // remove.
    QPointer<SinglePatchPageState> self(this);
    _s.openConfigure(fixtureId, *patch(), [self, f](const QVariant& r) {
        if (self) self->afterConfigure(f, r);
    });
}

void SinglePatchPageState::longPressFixture(int fixtureId) {
    const auto f = fixtureById(fixtureId);
    if (!f || !_canEdit) return;
    if (!_multi) {
        _multi = true;
        _selected.clear();
    }
    // A long press only adds: on a ticked fixture it changes nothing, whereas a tap there would
    // untick it.
    if (std::none_of(_selected.begin(), _selected.end(),
                     [&](const FixturePtr& s) { return s->id == fixtureId; }))
        _selected.push_back(f);
    _patchRowsStale = true;
    emit changed();
}

void SinglePatchPageState::cancelMultiSelect() {
    _multi = false;
    _selected.clear();
    _patchRowsStale = true;
    emit changed();
}

void SinglePatchPageState::openGroup(int groupId) {
    const auto p = patch();
    if (!p) return;
    for (const auto& g : p->fixtureGroups)
        if (g.id == groupId) {
            goToGroup(g);
            return;
        }
}

// The group starts with id 0 and no members and is only handed to the group page; it joins the
// working copy once that page returns it as saved.
void SinglePatchPageState::createGroup(const QString& name) {
    if (!patch() || !_canEdit) return;
    const QString n = name.isEmpty() ? newGroupProposal() : name;
    goToGroup(FixtureGroup(0, n, {}, {}, _patchId));
}

void SinglePatchPageState::goToGroup(const FixtureGroup& g) {
    const auto p = patch();
    if (!p || !_s.openGroup) return;
    QPointer<SinglePatchPageState> self(this);
    // `g` is captured by value, as the reference belongs to the caller and is gone by the time the
    // page answers. A saved group wins over the deleted flag.
    _s.openGroup(*p, g, _canEdit, [self, g](GroupPageResult r) {
        if (!self || !self->_form) return;
        if (r.saved)
            self->_form->addFixtureGroup(*r.saved);
        else if (r.deleted)
            self->_form->removeFixtureGroup(g);
    });
}

// Returns "group" when QML must ask for a name first; every other path does its work here and
// returns an empty string.
QString SinglePatchPageState::mainButton() {
    const auto p = patch();
    if (!p || !_canEdit) return {};
    if (_multi) {
        if (_s.openMultiConfigure && !_selected.empty()) {
            QPointer<SinglePatchPageState> self(this);
            // The ticked fixtures are copied into the callback because cancelMultiSelect below
            // clears `_selected` right away. The page gives one result for all of them, so
            // "deleted" removes each one.
            _s.openMultiConfigure(_selected, *p, [self, ticked = _selected](const QVariant& r) {
                if (!self) return;
                for (const auto& f : ticked)
                    self->afterConfigure(f, r);
            });
        }
        cancelMultiSelect();
        return {};
    }
    if (_tab == 0) {
        if (_subTab == 1) return QStringLiteral("group");
        if (!_s.openWizard) return {};
        QPointer<SinglePatchPageState> self(this);
        // Fixtures handed back go into the working copy one by one, null entries skipped; the
        // reseed comes last and covers changes written straight to the database.
        _s.openWizard(*p, _canEdit, [self](WizardResult r) {
            if (!self || !self->_form) return;
            for (const auto& f : r.fixtures)
                if (f) self->_form->addFixture(f);
            if (r.databaseChanged) self->_form->reseed();
        });
        return {};
    }
    // Nothing is stored that no page could open.
    if (const QString why = mainButtonReason(); !why.isEmpty()) {
        say(why);
        return {};
    }
    if (_tab == 1) {
        if (_showsSubTab == 0) {
            if (_s.openCreateShow) _s.openCreateShow(_patchId);
            return {};
        }
        if (!_s.createShowQueue || _creating) return {};
        // Numbered from the rows last set: a patch named "Tour" with two queues gets "Tour 3".
        // Panels below count the same way.
        const QString queueName = p->name + QLatin1Char(' ') + QString::number(_queues.size() + 1);
        createAndOpen(_s.createShowQueue(_patchId, queueName),
                      QStringLiteral("Could not create the show queue. Please try again."),
                      _s.openShowQueue);
        return {};
    }
    if (!_s.createPanel || _creating) return {};
    const QString name = p->name + QLatin1Char(' ') + QString::number(_panels.size() + 1);
    createAndOpen(_s.createPanel(_patchId, name),
                  QStringLiteral("Could not create the panel. Please try again."), _s.openPanel);
    return {};
}

// `_creating` is shared by queues and panels, so while one is being stored the other cannot be
// started either. Both outcomes must clear it, or the button would stay dead on these tabs.
void SinglePatchPageState::createAndOpen(QFuture<int> created, const QString& failure,
                                         std::function<void(int)> open) {
    // A second tap while the first create runs makes no second row.
    _creating = true;
    // These callbacks use a bare `this` and go through `_guard`, which is declared last in the
    // class and so is destroyed before the fields they touch.
    _guard.on(std::move(created))
        .then([this, failure, open](int id) {
            _creating = false;
            // No page for a row that was not stored.
            if (id <= 0) {
                say(failure);
                return;
            }
            // The new id goes straight to the page, without waiting for the row to show up in the
            // list.
            if (open) open(id);
        })
        .onFailed([this, failure](const std::exception& e) {
            _creating = false;
            say(errorForUser(QString::fromUtf8(e.what()), failure, QStringLiteral("SinglePatch")));
        });
}

void SinglePatchPageState::back() {
    if (_s.close) _s.close();
}

} // namespace kl
