#include "Pages/Show/Show_Queue/show_queue_list.h"

#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"

#include <algorithm>

namespace kl {

namespace {
template <class S> int sizeOf(const Watch<S>& w) {
    return w && w->value() ? int(w->value()->size()) : 0;
}
} // namespace

ShowQueueListState::ShowQueueListState(ProviderContainer& container, int patchId,
                                       ShowQueueListServices services, QObject* parent)
    : QObject(parent), _container(container), _patchId(patchId), _s(std::move(services)) {
    _queues = container.watch(effectsPanelsByPatchStreamProvider(patchId));
    connect(_queues.get(), &SnapshotStreamNotifier::changed, this, &ShowQueueListState::follow);
    follow();
}

ShowQueueListState::~ShowQueueListState() = default;

bool ShowQueueListState::loading() const {
    return _queues->loading();
}

bool ShowQueueListState::failed() const {
    return _queues->hasError();
}

void ShowQueueListState::follow() {
    const auto* q = _queues.get();
    std::map<int, Counts> next;
    if (q->value())
        for (const auto& panel : *q->value()) {
            if (panel.type != QLatin1String("show-queue")) continue;
            const int id = int(panel.localId);
            if (auto it = _counts.find(id); it != _counts.end()) {
                next.emplace(id, std::move(it->second));
                continue;
            }
            Counts c{_container.watch(effectsPanelItemsByPanelStreamProvider(id)),
                     _container.watch(effectsPanelShowLinksStreamProvider(id))};
            connect(c.items.get(), &SnapshotStreamNotifier::changed, this,
                    &ShowQueueListState::rebuild);
            connect(c.shows.get(), &SnapshotStreamNotifier::changed, this,
                    &ShowQueueListState::rebuild);
            next.emplace(id, std::move(c));
        }
    _counts = std::move(next);
    rebuild();
}

void ShowQueueListState::rebuild() {
    const auto* q = _queues.get();
    std::vector<std::pair<QString, QVariantMap>> rows;
    if (q->value())
        for (const auto& panel : *q->value()) {
            const int id = int(panel.localId);
            auto it = _counts.find(id);
            if (it == _counts.end()) continue;
            const int count = sizeOf(it->second.items) + sizeOf(it->second.shows);
            rows.emplace_back(panel.name.toLower(),
                              QVariantMap{{"id", id},
                                          {"name", panel.name},
                                          {"count", count},
                                          {"subtitle", QString::number(count) + " effects"}});
        }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    _rows.clear();
    for (auto& [key, row] : rows)
        _rows.push_back(row);
    emit changed();
}

void ShowQueueListState::open(int queueId) {
    if (_s.openQueue) _s.openQueue(queueId);
}

QString ShowQueueListState::nameOf(int queueId) const {
    for (const auto& r : _rows)
        if (r.toMap()["id"].toInt() == queueId) return r.toMap()["name"].toString();
    return {};
}

QString ShowQueueListState::rename(int queueId, const QString& name) {
    if (name.isEmpty()) return QStringLiteral("Please enter a name");
    _container.read(effectsPanelActionsProvider)->renamePanel(queueId, name);
    return {};
}

QString ShowQueueListState::deleteBody(int queueId) const {
    return nameOf(queueId) + QStringLiteral(" will be gone forever.");
}

void ShowQueueListState::deleteQueue(int queueId) {
    _container.read(effectsPanelActionsProvider)->deletePanel(queueId);
}

} // namespace kl
