/*
 * Turns a show's fixtures into lines that tell whether each one's universe is reached by a device,
 * plus one status for the whole list. The fixtures come from the opener's list or the show's
 * timeline rows, and are matched against the universe routes by universe number. Lines and status
 * are worked out afresh at each call; the only thing kept in step by hand is the set of followed
 * nodes, which supplies names for offline devices. So a change in the editor or the routes first
 * updates that set, then emits the change signal.
 */
#include "Pages/Show/Timeline/timeline_device_sync_list.h"

#include "Pages/Show/Timeline/timeline_bottom_sheet.h"
#include "Providers/network/node_by_mac_provider.h"
#include "Providers/network/node_queries.h"
#include "Providers/views/show_editor_providers.h"

#include <set>

namespace kl {

namespace {
const QColor kBlue(0x1F, 0x8C, 0xF9);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kLightOrange(0xFF, 0xB7, 0x4D);
} // namespace

// A given list, even an empty one, takes the place of the show's own fixtures; only nullopt falls
// back to the timeline rows.
TimelineDeviceSyncListState::TimelineDeviceSyncListState(
    ProviderContainer& container, int showId, std::optional<std::vector<FixturePtr>> fixtures,
    DeviceSyncServices services, QObject* parent)
    : QObject(parent), _container(container), _showId(showId), _given(std::move(fixtures)),
      _s(std::move(services)), _editor(container.watch(timelineEditorProvider(showId))),
      _routes(container.watch(universeRoutesProvider)) {
    // followNodes() runs before the signal, so a reader that asks for the lines at once finds the
    // nodes of newly offline fixtures already followed.
    connect(_editor.get(), &TimelineEditorNotifier::stateChanged, this, [this] {
        followNodes();
        emit changed();
    });
    connect(_routes.get(), &UniverseRoutesNotifier::changed, this, [this] {
        followNodes();
        emit changed();
    });
    // The connections above report later changes only, so the nodes for the present state are
    // taken up here.
    followNodes();
}

TimelineDeviceSyncListState::~TimelineDeviceSyncListState() = default;

std::vector<FixturePtr> TimelineDeviceSyncListState::fixtures() const {
    std::vector<FixturePtr> out;
    if (_given) {
        // An opener's list may hold empty entries (a fixture that is gone): they are no line.
        for (const auto& f : *_given)
            if (f) out.push_back(f);
        return out;
    }
    const ShowPtr s = _editor->show();
    if (!s) return out;
    // A fixture may sit in several rows but gets one line, at its first place: rows holding 7, 4
    // and then 7, 9 give 7, 4, 9. A given list is not thinned this way.
    std::set<int> seen;
    for (const auto& row : s->timelineRows)
        for (const auto& f : row->fixtures())
            if (f && seen.insert(f->id).second) out.push_back(f);
    return out;
}

// Only the MACs of fixtures shown as offline are followed.
void TimelineDeviceSyncListState::followNodes() {
    std::set<int> routed;
    for (const auto& r : _routes->routes())
        routed.insert(r.uni);
    std::set<Mac> wanted;
    // The same test that leads lines() to its offline branch: a universe is set, no route serves
    // it, and the MAC is not broadcast. Change both together, or an offline line loses its device
    // name and shows the bare MAC.
    for (const auto& f : fixtures())
        if (f->universe && !routed.count(*f->universe) && f->deviceMac != Mac::broadcast)
            wanted.insert(f->deviceMac);
    // erase() returns the next valid iterator, so the loop must not advance past it itself.
    for (auto it = _nodes.begin(); it != _nodes.end();)
        it = wanted.count(it->first) ? std::next(it) : _nodes.erase(it);
    for (const Mac& m : wanted) {
        // A MAC already followed keeps its handle; connecting it again would emit the signal twice
        // for one change.
        if (_nodes.count(m)) continue;
        auto w = _container.watch(nodeByMacProvider(m));
        connect(w.get(), &NodeByMacNotifier::changed, this, &TimelineDeviceSyncListState::changed);
        _nodes.emplace(m, std::move(w));
    }
}

QString TimelineDeviceSyncListState::statusText() const {
    switch (fixturesCoverage(fixtures(), _routes->routes())) {
    case FixtureCoverage::ok:
        return QStringLiteral("All Universes Covered");
    case FixtureCoverage::warn:
        return QStringLiteral("Paired Device Offline");
    case FixtureCoverage::error:
        break;
    }
    return QStringLiteral("Missing Device on Universe");
}

QString TimelineDeviceSyncListState::statusIcon() const {
    switch (fixturesCoverage(fixtures(), _routes->routes())) {
    case FixtureCoverage::ok:
        return QStringLiteral("device-synced");
    case FixtureCoverage::warn:
        return QStringLiteral("offline");
    case FixtureCoverage::error:
        break;
    }
    return QStringLiteral("device-not-found");
}

QColor TimelineDeviceSyncListState::statusColor() const {
    switch (fixturesCoverage(fixtures(), _routes->routes())) {
    case FixtureCoverage::ok:
        return kBlue;
    case FixtureCoverage::warn:
        return kLightOrange;
    case FixtureCoverage::error:
        break;
    }
    return kOrange;
}

// Falls back to the MAC's text while the node is not followed, has no state yet or has an empty
// name.
QString TimelineDeviceSyncListState::pairedDeviceName(const Fixture& f) const {
    const auto it = _nodes.find(f.deviceMac);
    if (it != _nodes.end() && it->second->state()) {
        const QString name = it->second->state()->displayName();
        if (!name.isEmpty()) return name;
    }
    return f.deviceMac.toString();
}

QVariantList TimelineDeviceSyncListState::lines() const {
    QVariantList out;
    const auto& routes = _routes->routes();
    for (const auto& f : fixtures()) {
        QVariantMap line{{"fixtureId", f->id}};
        if (!f->universe) {
            line.insert("icon", "device-not-found");
            line.insert("iconColor", kOrange);
            line.insert("title", f->name);
            line.insert("subtitle", QStringLiteral("No universe assigned to this fixture."));
            out << line;
            continue;
        }
        const int u = *f->universe;
        line.insert("title", f->name + QStringLiteral(" → Universe ") + QString::number(u));
        // One node may have several routes to a universe, and is named once: routes from A, B and
        // A to universe 3 read "A, B on universe 3."
        QStringList names;
        for (const auto& r : routes)
            if (r.uni == u && !names.contains(r.nodeName)) names << r.nodeName;
        if (!names.isEmpty()) {
            line.insert("icon", "device-synced");
            line.insert("iconColor", kBlue);
            line.insert("subtitle", names.join(QStringLiteral(", ")) +
                                        QStringLiteral(" on universe ") + QString::number(u) +
                                        QStringLiteral("."));
        } else if (f->deviceMac != Mac::broadcast) {
            line.insert("icon", "offline");
            line.insert("iconColor", kLightOrange);
            line.insert("subtitle", pairedDeviceName(*f) + QStringLiteral(" offline on universe ") +
                                        QString::number(u) + QStringLiteral("."));
        } else {
            line.insert("icon", "device-not-found");
            line.insert("iconColor", kOrange);
            line.insert("subtitle", QStringLiteral("No device found on universe ") +
                                        QString::number(u) + QStringLiteral("."));
        }
        out << line;
    }
    return out;
}

void TimelineDeviceSyncListState::goToFixture(int fixtureId) {
    const ShowPtr s = _editor->show();
    if (!s || !_s.openFixture) return;
    // 0 stands for a show without a patch.
    const int patchId = s->patch ? s->patch->id : 0;
    // The show is reread only once the opened fixture's result has come in, so the lines pick up
    // what was stored meanwhile.
    _guard.on(_s.openFixture(fixtureId, patchId)).then([this] { (void)_editor->refreshFromDb(); });
}

void TimelineDeviceSyncListState::close() {
    if (_s.close) _s.close();
}

} // namespace kl
