/*
 * Feeds a named-row list from two live streams for one patch: its panels, and the entry count of
 * each panel. The store joins the two by panel id whenever rows are asked for and holds no list of
 * its own, so a change in either stream is passed on as the store's changed signal. Renames and
 * deletes go out through the panel actions and are not applied to the rows here. The list state
 * hands the store, the empty text and the open callback to its base class.
 */
#include "Pages/Show/Show_Queue/show_queue_list.h"

#include "Providers/actions/panel_actions.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/snapshots/effects_panel_snapshot_provider.h"

namespace kl {

namespace {

// The patch's show queues, each counted by its overrides and its shows.
class ShowQueueStore final : public NamedRowStore {
public:
    ShowQueueStore(ProviderContainer& container, int patchId) : _container(container) {
        _queues = container.watch(effectsPanelsByPatchStreamProvider(patchId));
        _counts = container.watch(effectsPanelEntryCountsByPatchStreamProvider(patchId));
        connect(_queues.get(), &SnapshotStreamNotifier::changed, this, &NamedRowStore::changed);
        connect(_counts.get(), &SnapshotStreamNotifier::changed, this, &NamedRowStore::changed);
    }

    bool loading() const override { return _queues->loading() || _counts->loading(); }
    bool failed() const override { return _queues->hasError() || _counts->hasError(); }

    std::vector<Row> rows() const override {
        std::vector<Row> out;
        // Both streams must have delivered a value before either pointer may be dereferenced;
        // until then the list is empty.
        if (!_queues->value() || !_counts->value()) return out;
        const auto& counts = *_counts->value();
        for (const auto& panel : *_queues->value()) {
            if (panel.type != QLatin1String("show-queue")) continue;
            const int id = int(panel.localId);
            // A queue the counts have not caught up with yet waits for them.
            const auto it = counts.find(id);
            // A missing count is not a count of 0: a queue counted as 0 is listed as "0 effects",
            // one without an entry is left out.
            if (it == counts.end()) continue;
            out.push_back({id, panel.name, it->second, QString::number(it->second) + " effects"});
        }
        return out;
    }

    QFuture<bool> rename(int id, const QString& name) override {
        return _container.read(effectsPanelActionsProvider)->renamePanel(id, name);
    }

    QFuture<bool> remove(int id) override {
        auto actions = _container.read(effectsPanelActionsProvider);
        // The outcome is read from the holder's status after the delete has finished, so the
        // lambda keeps its own copy of the handle.
        return _guard.on(actions->deletePanel(id)).then([actions] {
            return actions->status() != ActionHolder::Status::failed;
        });
    }

private:
    ProviderContainer& _container;
    using QueuesStream =
        std::remove_cvref_t<decltype(effectsPanelsByPatchStreamProvider(0))>::Value;
    using CountsStream =
        std::remove_cvref_t<decltype(effectsPanelEntryCountsByPatchStreamProvider(0))>::Value;
    Watch<QueuesStream> _queues;
    Watch<CountsStream> _counts;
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
