/*
 * Loads the fixtures named by a route and hosts the live-control state built from them. Property
 * setters fill _route, and the load starts once the component is complete, reading the store
 * asynchronously through loadInteractionGroup. Success creates _state and begins following the
 * fixture snapshots; failure leaves a text in _error. Both outcomes clear _loading and emit
 * stateChanged.
 */
#include "Pages/Patch/Controls/patch_interaction_page.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/Patch/fixture_hydration.h"
#include "Providers/repos/database_provider.h"
#include "Providers/snapshots/fixture_snapshot_provider.h"
#include "Views/Widgets/hex_pin_pads.h"

namespace kl {

// The first id given decides, in the order fixture list, group, single fixture, patch; for
// example, a route with both a groupId and a patchId loads the group. A name in the route wins
// over the stored one.
QFuture<std::optional<FixtureGroup>> loadInteractionGroup(const ShowStore& store,
                                                          const InteractionRoute& route) {
    // The store and route are captured by value because the work can run after the caller's
    // references have ended.
    return store.reading([store, route](SqlSession&) -> std::optional<FixtureGroup> {
        std::vector<FixturePtr> fixtures;
        QString name = route.groupName;
        int id = std::max(route.groupId, 0);
        int patch = std::max(route.patchId, 0);
        if (!route.fixtureIds.empty()) {
            // Members that are not stored any more are passed over.
            for (int fid : route.fixtureIds)
                if (auto f = hydrateFixtureByIdIn(store, fid)) fixtures.push_back(*f);
            // A list with no stored member left counts as not found, whereas a stored group or a
            // patch without fixtures still gives a FixtureGroup with an empty list.
            if (fixtures.empty()) return std::nullopt;
            if (name.isEmpty())
                name =
                    fixtures.size() == 1 ? fixtures.front()->name : QStringLiteral("All Fixtures");
        } else if (route.groupId > 0) {
            auto g = onWorker(store.fixtureGroups->getByIdWithFixtures(route.groupId));
            if (!g) return std::nullopt;
            for (auto fid : g->fixtureIds.value_or(std::vector<std::int64_t>{}))
                if (auto f = hydrateFixtureByIdIn(store, fid)) fixtures.push_back(*f);
            if (name.isEmpty()) name = g->name;
            // The stored group's patch replaces the one in the route; a single fixture does the
            // same below, but keeps the route's patch if it has none of its own.
            patch = int(g->patchLocalId);
        } else if (route.fixtureId > 0) {
            auto f = hydrateFixtureByIdIn(store, route.fixtureId);
            if (!f) return std::nullopt;
            fixtures.push_back(*f);
            if (name.isEmpty()) name = (*f)->name;
            patch = (*f)->patchId.value_or(patch);
        } else if (route.patchId > 0) {
            fixtures = hydrateFixturesOfPatchIn(store, route.patchId);
            if (name.isEmpty()) name = QStringLiteral("All Fixtures");
        } else {
            return std::nullopt;
        }
        // Must come before the return, which moves the fixtures away.
        auto common = buildCommonChannelListFromFixtureList(fixtures);
        return FixtureGroup(id, name, std::move(fixtures), std::move(common), patch);
    });
}

PatchInteractionPageHost::PatchInteractionPageHost(QObject* parent) : QObject(parent) {
    // A property given after the page was built still loads its group.
    connect(this, &PatchInteractionPageHost::idsChanged, this, [this] {
        // Before completion the setters only collect values, so several properties lead to one
        // load with all of them. Once a state exists or a load is running, a changed id starts
        // nothing.
        if (_completed && !_state && !_loading) load();
    });
}

PatchInteractionPageHost::~PatchInteractionPageHost() {
    // QObject's own destructor would drop this connection only after the members are gone; cutting
    // it here keeps a snapshot change from reaching a destroyed _state.
    QObject::disconnect(_rowsConnection);
}

QVariantList PatchInteractionPageHost::fixtureIds() const {
    QVariantList out;
    for (int id : _route.fixtureIds)
        out.push_back(id);
    return out;
}

void PatchInteractionPageHost::setPatchId(int id) {
    _route.patchId = id;
    emit idsChanged();
}
void PatchInteractionPageHost::setGroupId(int id) {
    _route.groupId = id;
    emit idsChanged();
}
void PatchInteractionPageHost::setFixtureId(int id) {
    _route.fixtureId = id;
    emit idsChanged();
}
void PatchInteractionPageHost::setGroupName(const QString& name) {
    _route.groupName = name;
    emit idsChanged();
}
void PatchInteractionPageHost::setFixtureIds(const QVariantList& ids) {
    _route.fixtureIds.clear();
    for (const QVariant& v : ids) {
        bool ok = false;
        const int id = v.toInt(&ok);
        // Values that are not integers, and ids below 1, are left out: 4, "7", 0 and "x" give 4
        // and 7.
        if (ok && id > 0) _route.fixtureIds.push_back(id);
    }
    emit idsChanged();
}

void PatchInteractionPageHost::componentComplete() {
    _completed = true;
    if (!_state) load();
}

// Installs a state built elsewhere. When set before completion, it also keeps componentComplete
// from loading the route.
void PatchInteractionPageHost::setState(std::unique_ptr<PatchInteractionState> state) {
    _state = std::move(state);
    _loading = false;
    emit stateChanged();
}

void PatchInteractionPageHost::back() {
    if (auto* nav = AppNavigator::instance()) nav->pop();
}

void PatchInteractionPageHost::openHexPad(QObject* item) {
    if (!_state || !_state->colour()) return;
    // The drawer's callback may run after the page's state is gone, so it holds the picker weakly
    // and tests it before applying the colour.
    QPointer<ColourWheelPicker> picker = _state->colour()->picker();
    HexPadBottomDrawer pad;
    pad.value = picker->hexText().mid(1);
    pad.onApply = [picker](const QString& hex) {
        if (picker) picker->applyHex(hex);
    };
    showHexPad(item, std::move(pad));
}

void PatchInteractionPageHost::load() {
    // Nothing is reported here, since a property set later calls load again through idsChanged.
    if (_route.empty()) return; // no route property set
    auto& c = container();
    std::shared_ptr<SqlCache> cache;
    try {
        cache = c.read(databaseProvider);
    } catch (const std::exception& e) {
        // _loading is still false at this point, so a later id change can try again.
        _error = QStringLiteral("The local database is not open.");
        Logs::warn.print(_error, {.error = QString::fromUtf8(e.what()), .name = "LiveControl"});
        emit stateChanged();
        return;
    }
    _loading = true;
    emit stateChanged();
    _guard.on(loadInteractionGroup(ShowStore::of(*cache), _route))
        .then([this](std::optional<FixtureGroup> group) {
            _loading = false;
            if (!group) {
                _error = QStringLiteral("Those fixtures are not stored any more.");
            } else {
                _state = std::make_unique<PatchInteractionState>(container(), *group);
                // Called only after _state is set, because the rows are delivered to it.
                followRows();
            }
            emit stateChanged();
        })
        .onFailed([this](const std::exception& e) {
            _loading = false;
            _error = QStringLiteral("Could not load the fixtures: ") + QString::fromUtf8(e.what());
            emit stateChanged();
        });
}

void PatchInteractionPageHost::followRows() {
    auto rows = container().read(fixtureSnapshotStreamProvider);
    // The member keeps the stream alive, so the lambda can hold a plain pointer to it.
    _rows = rows;
    auto* stream = rows.get();
    _rowsConnection = connect(stream, &SnapshotStreamNotifier::changed, this, [this, stream] {
        // Loading and error states are ignored: the fixtures keep the addresses they have.
        if (_state && stream->hasData() && stream->value())
            _state->setFixtureRows(*stream->value());
    });
}

} // namespace kl
