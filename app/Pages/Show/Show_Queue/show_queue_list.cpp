#include "Pages/Show/Show_Queue/show_queue_list.h"

#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/snapshots/effects_panel_item_snapshot_provider.h"
#include "Providers/snapshots/effects_panel_snapshot_provider.h"

#include <map>

namespace kl {

namespace {

template <class S> int sizeOf(const Watch<S>& w) {
    return w && w->value() ? int(w->value()->size()) : 0;
}

// The patch's show queues, each counted by its overrides and its shows.
class ShowQueueStore final : public NamedRowStore {
public:
    ShowQueueStore(ProviderContainer& container, int patchId) : _container(container) {
        _queues = container.watch(effectsPanelsByPatchStreamProvider(patchId));
        connect(_queues.get(), &SnapshotStreamNotifier::changed, this, &ShowQueueStore::follow);
        follow();
    }

    bool loading() const override { return _queues->loading(); }
    bool failed() const override { return _queues->hasError(); }

    std::vector<Row> rows() const override {
        std::vector<Row> out;
        if (_queues->value())
            for (const auto& panel : *_queues->value()) {
                const int id = int(panel.localId);
                auto it = _counts.find(id);
                if (it == _counts.end()) continue;
                const int count = sizeOf(it->second.items) + sizeOf(it->second.shows);
                out.push_back({id, panel.name, count, QString::number(count) + " effects"});
            }
        return out;
    }

    QFuture<bool> rename(int id, const QString& name) override {
        return _container.read(effectsPanelActionsProvider)->renamePanel(id, name);
    }

    QFuture<bool> remove(int id) override {
        auto actions = _container.read(effectsPanelActionsProvider);
        return _guard.on(actions->deletePanel(id)).then([actions] {
            return actions->status() != ActionHolder::Status::failed;
        });
    }

private:
    void follow() {
        std::map<int, Counts> next;
        if (_queues->value())
            for (const auto& panel : *_queues->value()) {
                if (panel.type != QLatin1String("show-queue")) continue;
                const int id = int(panel.localId);
                if (auto it = _counts.find(id); it != _counts.end()) {
                    next.emplace(id, std::move(it->second));
                    continue;
                }
                Counts c{_container.watch(effectsPanelItemsByPanelStreamProvider(id)),
                         _container.watch(effectsPanelShowLinksStreamProvider(id))};
                connect(c.items.get(), &SnapshotStreamNotifier::changed, this,
                        &NamedRowStore::changed);
                connect(c.shows.get(), &SnapshotStreamNotifier::changed, this,
                        &NamedRowStore::changed);
                next.emplace(id, std::move(c));
            }
        _counts = std::move(next);
        emit changed();
    }

    ProviderContainer& _container;
    using QueuesStream =
        std::remove_cvref_t<decltype(effectsPanelsByPatchStreamProvider(0))>::Value;
    using ItemsStream =
        std::remove_cvref_t<decltype(effectsPanelItemsByPanelStreamProvider(0))>::Value;
    using LinksStream =
        std::remove_cvref_t<decltype(effectsPanelShowLinksStreamProvider(0))>::Value;
    Watch<QueuesStream> _queues;
    struct Counts {
        Watch<ItemsStream> items;
        Watch<LinksStream> shows;
    };
    std::map<int, Counts> _counts;
    FutureGuard _guard; // last: its continuations go first
};

} // namespace

ShowQueueListState::ShowQueueListState(ProviderContainer& container, int patchId,
                                       ShowQueueListServices services, QObject* parent)
    : NamedRowListState(
          std::make_unique<ShowQueueStore>(container, patchId),
          {.empty = QStringLiteral("It doesn't look like you have any show queues yet.\n\n"
                                   "Hit the (+) button to get started!")},
          {.open = std::move(services.openQueue)}, parent) {}

ShowQueueListState::~ShowQueueListState() = default;

} // namespace kl
