/*
 * Joins a patch's panels with their stored-cue counts to make the rows of its panel list, and
 * carries out renames and deletes on them. PanelStore watches both streams and passes a change in
 * either on as its own. An operation looks its panel up in the latest stream value, awaits the
 * panel action, then reads the notifier's status to tell success from failure. The list state
 * hands that store, its messages and its callbacks to NamedRowListState. The session creates the
 * state once, on the first positive patch id.
 */
#include "Pages/Show/Queue_Playback/queue_playback_list.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"

namespace kl {

namespace {

// The panel actions report a failed write in their state, not in the future (the operations
// of this list run one after another from the UI, so the state read at completion is theirs).
bool failedNow(const std::shared_ptr<QueuePlaybackPanelActionsNotifier>& actions) {
    return actions->status() == ActionHolder::Status::failed;
}

// The patch's panels, each counted by its stored cues; a deleted panel's photos go with it.
class PanelStore final : public NamedRowStore {
public:
    PanelStore(ProviderContainer& container, int patchId, PanelBackgroundStore photos)
        : _container(container), _photos(std::move(photos)) {
        // Both streams feed the same rows, so each one's change signal is chained to this store's
        // own changed signal, and a new count refreshes the list just as a renamed panel does.
        _panels = container.watch(queuePlaybackPanelsByPatchStreamProvider(patchId));
        _counts = container.watch(queuePlaybackPanelItemCountsByPatchStreamProvider(patchId));
        connect(_panels.get(), &SnapshotStreamNotifier::changed, this, &NamedRowStore::changed);
        connect(_counts.get(), &SnapshotStreamNotifier::changed, this, &NamedRowStore::changed);
    }

    bool loading() const override { return _panels->loading() || _counts->loading(); }
    bool failed() const override { return _panels->hasError() || _counts->hasError(); }

    std::vector<Row> rows() const override {
        std::vector<Row> out;
        // Until both streams hold a value there are no rows, so a panel never shows a count of 0
        // merely because the counts haven't arrived.
        if (!_panels->value() || !_counts->value()) return out;
        const auto& counts = *_counts->value();
        for (const auto& panel : *_panels->value()) {
            const int id = int(panel.localId);
            const auto it = counts.find(id);
            // A panel missing from the counts has no stored cues and shows "0 queues"; only
            // exactly 1 takes the singular.
            const int count = it == counts.end() ? 0 : it->second;
            out.push_back({id, panel.name, count,
                           QString::number(count) + (count == 1 ? QStringLiteral(" queue")
                                                                : QStringLiteral(" queues"))});
        }
        return out;
    }

    // The whole snapshot is written back with just its name and update time changed. An id no
    // longer in the stream gives a finished future holding false, so the caller sees an ordinary
    // failure.
    QFuture<bool> rename(int id, const QString& name) override {
        auto snap = snapshotOf(id);
        if (!snap) return QtFuture::makeReadyFuture(false);
        snap->name = name;
        snap->updatedOn = DateTime::nowUtc();
        auto actions = _container.read(queuePlaybackPanelActionsProvider);
        return _guard.on(actions->upsertPanel(*snap)).then([actions](QueuePlaybackPanelSnapshot) {
            return !failedNow(actions);
        });
    }

    QFuture<bool> remove(int id) override {
        const auto snap = snapshotOf(id);
        if (!snap) return QtFuture::makeReadyFuture(false);
        // Read before the delete, because afterwards the panel may be gone from the stream and the
        // photo cleanup needs both ids.
        const std::optional<std::int64_t> serverId = snap->serverId;
        auto actions = _container.read(queuePlaybackPanelActionsProvider);
        // The continuation takes its own copy of the photo store and touches no member. Photos are
        // cleared only once the delete has succeeded, so a failed delete keeps them.
        return _guard.on(actions->deletePanel(id)).then([actions, id, serverId, photos = _photos] {
            if (failedNow(actions)) return false;
            // The photos live only here: nothing else would ever remove them.
            photos.clearAsync(id, serverId).then([](std::optional<QString> problem) {
                if (problem) Logs::warn.print(QStringLiteral("Panel background: ") + *problem);
            });
            // The result doesn't wait for the photo cleanup: a problem there is logged, and the
            // delete still counts as done.
            return true;
        });
    }

private:
    std::optional<QueuePlaybackPanelSnapshot> snapshotOf(int panelId) const {
        if (_panels->value())
            for (const auto& p : *_panels->value())
                if (p.localId == panelId) return p;
        return std::nullopt;
    }

    ProviderContainer& _container;
    PanelBackgroundStore _photos;
    using PanelsStream =
        std::remove_cvref_t<decltype(queuePlaybackPanelsByPatchStreamProvider(0))>::Value;
    using CountsStream =
        std::remove_cvref_t<decltype(queuePlaybackPanelItemCountsByPatchStreamProvider(0))>::Value;
    Watch<PanelsStream> _panels;
    Watch<CountsStream> _counts;
    FutureGuard _guard; // last: its continuations go first
};

} // namespace

QueuePlaybackListState::QueuePlaybackListState(ProviderContainer& container, int patchId,
                                               QueuePlaybackListServices services, QObject* parent)
    : NamedRowListState(
          std::make_unique<PanelStore>(container, patchId,
                                       services.backgrounds.value_or(PanelBackgroundStore())),
          {.empty = QStringLiteral("It doesn't look like you have any queue playback panels "
                                   "yet.\n\nHit the (+) button to get started!"),
           .renameFailed = QStringLiteral("Couldn't rename the panel."),
           .deleteFailed = QStringLiteral("Couldn't delete the panel.")},
          {.open = std::move(services.openPanel), .toast = std::move(services.toast)}, parent) {}

QueuePlaybackListState::~QueuePlaybackListState() = default;

// ---- the patch page's session ----

QueuePlaybackListSession::QueuePlaybackListSession(QObject* parent) : QObject(parent) {}

QueuePlaybackListSession::~QueuePlaybackListSession() = default;

// Only the first positive id counts: after 0, 7, 9 the patch stays 7, and the ignored calls emit
// nothing. The opened signal notifies both properties, so it is emitted last, when the id and the
// state can both be read.
void QueuePlaybackListSession::setPatchId(int id) {
    if (_state || id <= 0) return;
    _patchId = id;
    QueuePlaybackListServices s;
    s.openPanel = [](int panelId) {
        auto* nav = AppNavigator::instance();
        const QString route = QStringLiteral("queue-playback-panel");
        const QUrl url = Kelvora::pageUrl(route);
        // Without a navigator or a page for the route, opening a panel does nothing.
        if (!nav || url.isEmpty()) return;
        nav->push(route, url, RouteKind::slideLeft, {{"panelId", panelId}});
    };
    s.toast = [](const QString& t) { kl::toast(t, {}); };
    _state = std::make_unique<QueuePlaybackListState>(containerOf(this), id, std::move(s));
    emit opened();
}

} // namespace kl
