/*
 * Runs the RDM auto-patch page: it lists discovered nodes that have ports, scans the chosen one,
 * splits the findings into matched and unmatched rows, and patches the ticked matches. Scan
 * results live in the RdmPatchNotifier; this state adds the chosen node, the ticked uids and the
 * flags that decide the view. When the notifier changes, upkeep() first adjusts the selection,
 * then changed() makes QML read the getters again. The usual order is selectNode(), scan(),
 * toggle() as wanted, then patch(), which closes the page if fixtures were made and otherwise
 * leaves it open.
 */
#include "Pages/PatchConfig/rdm_patch_page.h"

#include "Controllers/Helpers/show_store.h"
#include "Pages/PatchConfig/device_port_choices.h"
#include "Providers/actions/patch_action_providers.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/repos/database_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <QCoreApplication>
#include <QPromise>

namespace kl {

namespace {

// Pads to at least four hex digits: 26 becomes "1a", then "1A", then "0x001A". A longer value is
// not cut.
QString modelText(const std::optional<int>& id) {
    if (!id) return QStringLiteral("Unknown");
    return QStringLiteral("0x") +
           QString::number(*id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// A controller for a node that has none: its scan fails with the reason.
class NoRdmController : public RdmScanSource {
public:
    QFuture<void> discoverAll() override {
        // The returned future is already finished and carries the exception, so the failure
        // reaches the caller through the future instead of being thrown from discoverAll().
        QPromise<void> p;
        p.start();
        p.setException(
            std::make_exception_ptr(std::runtime_error("RDM is not available for this device")));
        p.finish();
        return p.future();
    }
    std::map<int, RdmPortState> ports() const override { return {}; }
};

} // namespace

// Bases are initialised before members, so the base copies its part of services before _s takes
// the rest by move.
RdmPatchPageState::RdmPatchPageState(ProviderContainer& container, int patchId,
                                     RdmPatchServices services, QObject* parent)
    : PatchConfigPageState(services, parent), _patchId(patchId), _s(std::move(services)),
      _nodes(container.read(discoveredNodesProvider)),
      _actions(container.read(fixtureActionsProvider)) {
    _rdm = std::make_shared<RdmPatchNotifier>(ShowStore::of(*container.read(databaseProvider)),
                                              *_actions, patchId);
    connect(_rdm.get(), &RdmPatchNotifier::changed, this, [this] {
        // The selection must be adjusted before the signal, or the page would read ticks for
        // fixtures that are no longer in the results.
        upkeep();
        emit changed();
    });
    // nodes() is worked out afresh on each read, so passing the signal on is enough to refresh the
    // device list.
    connect(_nodes.get(), &DiscoveredNodesNotifier::changed, this, &RdmPatchPageState::changed);
}

RdmPatchPageState::~RdmPatchPageState() = default;

std::vector<NodeId> RdmPatchPageState::nodes() const {
    std::vector<NodeId> out;
    for (const auto& [id, state] : *_nodes->state())
        if (state.portCount() > 0) out.push_back(id);
    return out;
}

QStringList RdmPatchPageState::nodeNames() const {
    QStringList out;
    for (const auto& id : nodes())
        out << nodeDisplayName(*_nodes->node(id));
    return out;
}

// Looks the node up by id because its position shifts as nodes come and go. The result is -1 when
// none is chosen and also when the chosen node has left the list; _selectedNode itself is kept, so
// scan() would still use it.
int RdmPatchPageState::selectedNodeIndex() const {
    if (!_selectedNode) return -1;
    const auto list = nodes();
    const auto it = std::find(list.begin(), list.end(), *_selectedNode);
    return it == list.end() ? -1 : int(it - list.begin());
}

void RdmPatchPageState::selectNode(int index) {
    const auto list = nodes();
    if (index < 0 || index >= int(list.size())) return;
    _selectedNode = list[std::size_t(index)];
    emit changed();
}

QString RdmPatchPageState::view() const {
    switch (_rdm->status()) {
    case RdmPatchNotifier::Status::loading:
        return QStringLiteral("scanning");
    case RdmPatchNotifier::Status::error:
        return QStringLiteral("error");
    case RdmPatchNotifier::Status::data:
        break;
    }
    // Here the notifier holds data, and _hasScanned tells "not scanned yet" from "scanned and
    // found nothing", which both have empty results at first.
    if (!_hasScanned) return QStringLiteral("selector");
    return _rdm->results().empty() ? QStringLiteral("empty") : QStringLiteral("results");
}

void RdmPatchPageState::scan() {
    if (!_selectedNode || _rdm->status() == RdmPatchNotifier::Status::loading) return;
    // Set before the scan starts, because upkeep() ticks the matches automatically only when this
    // flag is up.
    _hasScanned = true;
    _controller = _s.controllerFor ? _s.controllerFor(*_selectedNode) : nullptr;
    if (!_controller) _controller = std::make_shared<NoRdmController>();
    // The controller lives with the page, past the scan it runs.
    _guard.on(_rdm->scanNode(*_controller)).then([this] { emit changed(); });
    emit changed();
}

// Going back to the device choice re-arms the automatic ticking. A repeated scan() without this
// call leaves _autoSelected as it was, so the user's own ticks survive.
void RdmPatchPageState::switchDevice() {
    _hasScanned = false;
    _autoSelected = false;
    _selected.clear();
    emit changed();
}

void RdmPatchPageState::upkeep() {
    // While a scan is loading or has failed the selection is left alone, to be compared with the
    // next real results.
    if (_rdm->status() != RdmPatchNotifier::Status::data) return;
    std::set<RDMUid> recognised;
    for (const auto& r : _rdm->results())
        if (r.matched()) recognised.insert(r.uid);
    std::set<RDMUid> kept;
    // Drops ticks whose fixture is no longer matched: with A and B ticked and B and C matched,
    // only B stays.
    for (const auto& u : _selected)
        if (recognised.count(u)) kept.insert(u);
    _selected = std::move(kept);
    // The first results with a match tick all matched fixtures, once. A scan without matches does
    // not use this up, so a later scan can still do it.
    if (!_autoSelected && !recognised.empty() && _hasScanned) {
        _autoSelected = true;
        _selected.insert(recognised.begin(), recognised.end());
    }
}

// QML hands back the uid as text, so it is compared in that form. Unmatched fixtures cannot be
// ticked, and an unknown uid changes nothing.
void RdmPatchPageState::toggle(const QString& uid) {
    for (const auto& r : _rdm->results()) {
        if (!r.matched() || r.uid.toString() != uid) continue;
        // erase() returns 0 when the uid was not ticked, and then it is inserted.
        if (!_selected.erase(r.uid)) _selected.insert(r.uid);
        emit changed();
        return;
    }
}

int RdmPatchPageState::countToPatch() const {
    return int(std::count_if(
        _rdm->results().begin(), _rdm->results().end(),
        [this](const RdmPatchResult& r) { return r.matched() && _selected.count(r.uid); }));
}

QString RdmPatchPageState::patchText() const {
    const int n = countToPatch();
    return QStringLiteral("Patch %1 Fixture%2").arg(n).arg(n == 1 ? "" : "s");
}

QVariantList RdmPatchPageState::recognized() const {
    QVariantList out;
    for (const auto& r : _rdm->results()) {
        if (!r.matched()) continue;
        // Reading profile and fixture without a check relies on matched() being true only when
        // both are set.
        const QString profile = r.profile->name.value_or(QString());
        out.push_back(QVariantMap{
            {"uid", r.uid.toString()},
            {"title", r.fixture->name},
            {"line1", (profile.isEmpty() ? QStringLiteral("Profile") : profile) +
                          QStringLiteral(" · %1 ch").arg(r.footprint)},
            {"line2", QStringLiteral("Address %1 · Universe %2").arg(r.address).arg(r.universe)},
            {"checked", _selected.count(r.uid) > 0}});
    }
    return out;
}

QVariantList RdmPatchPageState::unrecognized() const {
    QVariantList out;
    for (const auto& r : _rdm->results()) {
        if (r.matched()) continue;
        // A device with no label, or an empty one, is shown by its formatted uid.
        const QString title = r.label && !r.label->isEmpty() ? *r.label : r.uid.toFormattedString();
        out.push_back(
            QVariantMap{{"uid", r.uid.toString()},
                        {"title", title},
                        {"line", QStringLiteral("Model %1 · %2 ch · Address %3 · Universe %4")
                                     .arg(modelText(r.modelId))
                                     .arg(r.footprint)
                                     .arg(r.address)
                                     .arg(r.universe)}});
    }
    return out;
}

QString RdmPatchPageState::recognizedHeading() const {
    return QStringLiteral("Recognized (%1)").arg(recognized().size());
}

QString RdmPatchPageState::unrecognizedHeading() const {
    return QStringLiteral("Unrecognized (%1)").arg(unrecognized().size());
}

void RdmPatchPageState::patch() {
    if (!patchEnabled()) return;
    _patching = true;
    emit changed();
    // One frame first, so that the progress circle is drawn.
    _frame = clock().singleShot(std::chrono::milliseconds(0), [this] {
        // A future takes one continuation: this one holds the notifier until the run is over
        // and lets it go from a later event, never from inside its own continuation.
        auto run = _rdm->patchSelected(_selected).then(
            [keep = _rdm](std::vector<FixtureSnapshot> made) mutable {
                // The application, not this state, is the context, so the notifier is let go even
                // if the page has closed meanwhile.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [k = std::move(keep)] {}, Qt::QueuedConnection);
                return made;
            });
        // The guard covers only this last step: if the page goes away, afterPatch() is not called,
        // while the continuation above still holds the notifier for the run.
        _guard.on(run).then([this](std::vector<FixtureSnapshot> made) { afterPatch(made); });
    });
}

void RdmPatchPageState::afterPatch(const std::vector<FixtureSnapshot>& made) {
    if (!made.empty()) {
        const auto n = made.size();
        toast(QStringLiteral("Patched %1 fixture%2").arg(n).arg(n == 1 ? "" : "s"),
              KLColors::creatorGreen);
        // The fixtures are already in the database, so the result carries no list. _patching stays
        // set, since the page is closing.
        closeWith({PatchPageResult::Kind::changed, {}});
        return;
    }
    // Nothing was made, so the page stays open with its ticks kept and the user can try again.
    _patching = false;
    emit changed();
    toast(QStringLiteral("No fixtures were created"), KLColors::orange);
}

QString RdmPatchPageState::infoText() const {
    return QStringLiteral(
        "This tool uses RDM (Remote Device Management) to automatically discover Zazezevu "
        "fixtures connected to a device and patch them into your project.\n\n"
        "How it works:\n"
        "1. Select a device from the dropdown\n"
        "2. Tap \"Find RDM Devices\" to scan all ports\n"
        "3. Discovered fixtures are matched to templates in your library by device model and "
        "channel count\n"
        "4. Select which fixtures to patch and tap \"Patch\"\n\n"
        "Troubleshooting:\n"
        "• No devices found — Make sure fixtures are powered on, connected via DMX, and support "
        "RDM\n"
        "• Device not matched — The fixture may not be responding correctly, or it isn't a "
        "recognized Zazezevu fixture. You can still add it manually\n"
        "• Scan times out — Check your DMX cable connections and try again. Long daisy chains "
        "may need a second attempt");
}

void RdmPatchPageState::showInfo() {
    if (base().showInfo) base().showInfo(page(), QStringLiteral("RDM Auto-Patch"), infoText());
}

} // namespace kl
