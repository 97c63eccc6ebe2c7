/*
 * Turns panel, cue and preset edits into jobs that write the show store as user writes. Each
 * method copies the store handle, its arguments and, where the write names one, the user id into
 * the job's lambda, so the job doesn't depend on the caller's references. Inside the job onWorker
 * unwraps the store calls one after another, and an edit of a stored row reads and writes it in
 * the same job. The wrapper decides what a failure looks like to the caller; renaming and
 * reordering turn it into false.
 */
#include "Providers/actions/panel_actions.h"

#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"

#include <algorithm>

namespace kl {

QFuture<EffectsPanelSnapshot>
EffectsPanelActionsNotifier::upsertPanel(const EffectsPanelSnapshot& snapshot) {
    const ShowStore st = store();
    const auto user = userId();
    return orInput(snapshot, [st, user, snapshot](SqlSession&) {
        auto out = snapshot;
        // The upsert gives back the row's local id. The returned copy carries it, so a caller that
        // passed a new panel can address the stored row afterwards.
        out.localId = onWorker(st.effectsPanels->upsert(snapshot, WriteSource::user, user));
        return out;
    });
}

QFuture<bool> EffectsPanelActionsNotifier::renamePanel(int panelLocalId, const QString& name) {
    const ShowStore st = store();
    return guarded<bool>([st, panelLocalId, name](SqlSession&) {
               auto p = onWorker(st.effectsPanels->getById(panelLocalId));
               // The row is read inside the job, so everything but the name is written back as
               // stored and not as some page last saw it.
               if (!p) return false;
               p->name = name; // its updated time stays
               onWorker(st.effectsPanels->upsert(*p, WriteSource::user));
               return true;
           })
        .onFailed([](const std::exception&) { return false; });
}

QFuture<void> EffectsPanelActionsNotifier::deletePanel(int panelLocalId) {
    const ShowStore st = store();
    return statusOnly([st, panelLocalId](SqlSession&) {
        onWorker(st.effectsPanels->deleteById(panelLocalId, WriteSource::user));
    });
}

QFuture<QueuePlaybackPanelSnapshot>
QueuePlaybackPanelActionsNotifier::upsertPanel(const QueuePlaybackPanelSnapshot& snapshot) {
    const ShowStore st = store();
    const auto user = userId();
    return orInput(snapshot, [st, user, snapshot](SqlSession&) {
        auto out = snapshot;
        out.localId = onWorker(st.queuePanels->upsert(snapshot, WriteSource::user, user));
        return out;
    });
}

QFuture<void> QueuePlaybackPanelActionsNotifier::updatePanelUI(int panelLocalId,
                                                               const QString& uiJson) {
    const ShowStore st = store();
    const auto user = userId();
    return statusOnly([st, user, panelLocalId, uiJson](SqlSession&) {
        auto p = onWorker(st.queuePanels->getById(panelLocalId));
        // A panel that is gone ends the job quietly: no row is created from the UI state, and the
        // caller sees no failure.
        if (!p) return;
        p->panelUIJson = uiJson;
        p->updatedOn = DateTime::nowUtc();
        onWorker(st.queuePanels->upsert(*p, WriteSource::user, user));
    });
}

QFuture<void> QueuePlaybackPanelActionsNotifier::deletePanel(int panelLocalId) {
    const ShowStore st = store();
    return statusOnly([st, panelLocalId](SqlSession&) {
        onWorker(st.queuePanels->deleteById(panelLocalId, WriteSource::user));
    });
}

QFuture<QueuePlaybackPanelItemSnapshot>
QueuePlaybackPanelItemActionsNotifier::upsertItemFromDomain(const QueuePlaybackPanelItem& item,
                                                            int panelLocalId) {
    const ShowStore st = store();
    const auto user = userId();
    // Converted before the job starts, because `item` is a reference that need not outlive this
    // call.
    auto snap = QueuePlaybackPanelItemToSnapshot::toSnapshot(item, panelLocalId);
    // Id 0 marks a cue that has no row yet. Only such a cue gets an index below; a stored one
    // keeps the index the conversion gave it.
    const bool isNew = item.id == 0;
    return guarded<QueuePlaybackPanelItemSnapshot>(
        [st, user, snap, isNew, panelLocalId](SqlSession&) mutable {
            if (isNew) {
                int next = 0;
                // One past the highest index, not the number of cues: with indexes 0 and 2 left
                // after a delete the new cue gets 3, while the count, 2, would collide. An empty
                // panel gives 0.
                for (const auto& c : onWorker(st.queuePanelItems->getByPanelId(panelLocalId)))
                    next = std::max(next, c.orderIndex + 1);
                snap.orderIndex = next;
            }
            snap.localId = onWorker(st.queuePanelItems->upsert(snap, WriteSource::user, user));
            return snap;
        });
}

QFuture<bool> QueuePlaybackPanelItemActionsNotifier::reorderItems(const QList<int>& cueIds) {
    const ShowStore st = store();
    const auto user = userId();
    const std::vector<int> ids(cueIds.begin(), cueIds.end());
    // One transaction: the cues' watchers never see a half-renumbered panel (two cues with
    // one index), and a failure renumbers nothing.
    return guarded<bool>([st, user, ids](SqlSession&) {
               for (std::size_t i = 0; i < ids.size(); ++i) {
                   auto c = onWorker(st.queuePanelItems->getById(ids[i]));
                   // A missing cue is skipped but its position stays used: for ids 7, 9, 8 with 9
                   // gone, cue 7 gets 0 and cue 8 gets 2. The order holds, with a gap. Cues that
                   // are not in the list keep their old index, so pass all cues of the panel.
                   if (!c) continue;
                   c->orderIndex = int(i);
                   onWorker(st.queuePanelItems->upsert(*c, WriteSource::user, user));
               }
               return true;
           })
        .onFailed([](const std::exception&) { return false; });
}

QFuture<void> QueuePlaybackPanelItemActionsNotifier::deleteItem(int cueLocalId) {
    const ShowStore st = store();
    return statusOnly([st, cueLocalId](SqlSession&) {
        onWorker(st.queuePanelItems->deleteById(cueLocalId, WriteSource::user));
    });
}

QFuture<PanelItemPresetSnapshot>
PanelItemPresetActionsNotifier::savePreset(const PanelItemPresetSnapshot& snapshot) {
    const ShowStore st = store();
    const auto user = userId();
    // No fallback to the input here, unlike the panels' upserts: a failed save reaches the caller
    // as a failure, not as a preset that looks stored.
    return guarded<PanelItemPresetSnapshot>([st, user, snapshot](SqlSession&) {
        auto out = snapshot;
        out.localId = onWorker(st.panelItemPresets->upsert(snapshot, WriteSource::user, user));
        return out;
    });
}

QFuture<void> PanelItemPresetActionsNotifier::deletePreset(int presetLocalId) {
    const ShowStore st = store();
    const auto user = userId();
    return statusOnly([st, user, presetLocalId](SqlSession&) {
        onWorker(st.panelItemPresets->deleteById(presetLocalId, WriteSource::user, user));
    });
}

} // namespace kl
