#include "Pages/Show/Queue_Playback/queue_playback_list.h"
#include "Controllers/Helpers/page_container.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Show/Show_Queue/show_queue_session.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"

#include <algorithm>

namespace kl {

namespace {
template <class S> int sizeOf(const Watch<S>& w) {
    return w && w->value() ? int(w->value()->size()) : 0;
}

// The panel actions report a failed write in their state, not in the future (the operations
// of this list run one after another from the UI, so the state read at completion is theirs).
bool failedNow(const std::shared_ptr<QueuePlaybackPanelActionsNotifier>& actions) {
    return actions->status() == ActionHolder::Status::failed;
}
} // namespace

QueuePlaybackListState::QueuePlaybackListState(ProviderContainer& container, int patchId,
                                               QueuePlaybackListServices services, QObject* parent)
    : QObject(parent), _container(container), _patchId(patchId), _s(std::move(services)) {
    _panels = container.watch(queuePlaybackPanelsByPatchStreamProvider(patchId));
    connect(_panels.get(), &SnapshotStreamNotifier::changed, this, &QueuePlaybackListState::follow);
    follow();
}

QueuePlaybackListState::~QueuePlaybackListState() = default;

bool QueuePlaybackListState::loading() const {
    return _panels->loading();
}

bool QueuePlaybackListState::failed() const {
    return _panels->hasError();
}

void QueuePlaybackListState::follow() {
    std::map<int, Watch<ItemsStream>> next;
    if (_panels->value())
        for (const auto& panel : *_panels->value()) {
            const int id = int(panel.localId);
            if (auto it = _counts.find(id); it != _counts.end()) {
                next.emplace(id, std::move(it->second));
                continue;
            }
            auto w = _container.watch(queuePlaybackPanelItemsByPanelStreamProvider(id));
            connect(w.get(), &SnapshotStreamNotifier::changed, this,
                    &QueuePlaybackListState::rebuild);
            next.emplace(id, std::move(w));
        }
    _counts = std::move(next);
    rebuild();
}

void QueuePlaybackListState::rebuild() {
    std::vector<std::pair<QString, QVariantMap>> rows;
    if (_panels->value())
        for (const auto& panel : *_panels->value()) {
            const int id = int(panel.localId);
            auto it = _counts.find(id);
            const int count = it == _counts.end() ? 0 : sizeOf(it->second);
            rows.emplace_back(
                panel.name.toLower(),
                QVariantMap{
                    {"id", id},
                    {"name", panel.name},
                    {"count", count},
                    {"subtitle", QString::number(count) + (count == 1 ? QStringLiteral(" queue")
                                                                      : QStringLiteral(" queues"))},
                    {"busy", _busy.count(id) > 0}});
        }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    _rows.clear();
    for (auto& [key, row] : rows)
        _rows.push_back(row);
    emit changed();
}

std::optional<QueuePlaybackPanelSnapshot> QueuePlaybackListState::snapshotOf(int panelId) const {
    if (_panels->value())
        for (const auto& p : *_panels->value())
            if (p.localId == panelId) return p;
    return std::nullopt;
}

void QueuePlaybackListState::open(int panelId) {
    if (_s.openPanel) _s.openPanel(panelId);
}

QString QueuePlaybackListState::nameOf(int panelId) const {
    const auto p = snapshotOf(panelId);
    return p ? p->name : QString();
}

QString QueuePlaybackListState::rename(int panelId, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Please enter a name");
    auto snap = snapshotOf(panelId);
    if (!snap || _busy.count(panelId)) return {};
    snap->name = name;
    snap->updatedOn = DateTime::nowUtc();
    auto actions = _container.read(queuePlaybackPanelActionsProvider);
    _busy.insert(panelId);
    rebuild();
    _guard.on(actions->upsertPanel(*snap))
        .then([this, actions, panelId](QueuePlaybackPanelSnapshot) {
            _busy.erase(panelId);
            if (failedNow(actions)) toast(QStringLiteral("Couldn't rename the panel."));
            rebuild();
        })
        .onFailed([this, panelId](const std::exception&) {
            _busy.erase(panelId);
            toast(QStringLiteral("Couldn't rename the panel."));
            rebuild();
        });
    return {};
}

QString QueuePlaybackListState::deleteBody(int panelId) const {
    return nameOf(panelId) + QStringLiteral(" will be gone forever.");
}

void QueuePlaybackListState::deletePanel(int panelId) {
    const auto snap = snapshotOf(panelId);
    if (!snap || _busy.count(panelId)) return;
    const std::optional<std::int64_t> serverId = snap->serverId;
    auto actions = _container.read(queuePlaybackPanelActionsProvider);
    _busy.insert(panelId);
    rebuild();
    const PanelBackgroundStore photos = _s.backgrounds.value_or(PanelBackgroundStore());
    _guard.on(actions->deletePanel(panelId))
        .then([this, actions, panelId, serverId, photos] {
            _busy.erase(panelId);
            if (failedNow(actions)) {
                toast(QStringLiteral("Couldn't delete the panel."));
            } else {
                // The photos live only here: nothing else would ever remove them.
                photos.clearAsync(panelId, serverId).then([](std::optional<QString> problem) {
                    if (problem) Logs::warn.print(QStringLiteral("Panel background: ") + *problem);
                });
            }
            rebuild();
        })
        .onFailed([this, panelId](const std::exception&) {
            _busy.erase(panelId);
            toast(QStringLiteral("Couldn't delete the panel."));
            rebuild();
        });
}

// ---- the patch page's session ----

QueuePlaybackListSession::QueuePlaybackListSession(QObject* parent) : QObject(parent) {}

QueuePlaybackListSession::~QueuePlaybackListSession() = default;

void QueuePlaybackListSession::setPatchId(int id) {
    if (_state || id <= 0) return;
    _patchId = id;
    QueuePlaybackListServices s;
    s.openPanel = [](int panelId) {
        auto* nav = AppNavigator::instance();
        const QString route = QStringLiteral("queue-playback-panel");
        const QUrl url = Kelvora::pageUrl(route);
        if (!nav || url.isEmpty()) return;
        nav->push(route, url, RouteKind::slideLeft, {{"panelId", panelId}});
    };
    s.toast = [](const QString& t) { kl::toast(t, {}); };
    _state = std::make_unique<QueuePlaybackListState>(containerOf(this), id, std::move(s));
    emit opened();
}

} // namespace kl
