#pragma once
// The action holders of the panels (see action_holder.h for states and kinds of result):
// show queues (EffectsPanelActionsNotifier), queue playback panels and their cues, and the
// saved presets of overrides and cues. A new cue takes the next order index of its panel in
// the same transaction as its insert, so two cues saved at once never share an index.

// The store first: its generated row code must see the plain qHash overloads.
#include "Providers/actions/action_holder.h"

#include "Models/Data/queue_playback_data.h"

#include <QList>

namespace kl {

class EffectsPanelActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;
    QFuture<EffectsPanelSnapshot> upsertPanel(const EffectsPanelSnapshot& snapshot);
    // true when the queue was found and written; false otherwise (also after a failure).
    QFuture<bool> renamePanel(int panelLocalId, const QString& name);
    QFuture<void> deletePanel(int panelLocalId);
};

class QueuePlaybackPanelActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;
    QFuture<QueuePlaybackPanelSnapshot> upsertPanel(const QueuePlaybackPanelSnapshot& snapshot);
    QFuture<void> updatePanelUI(int panelLocalId, const QString& uiJson);
    QFuture<void> deletePanel(int panelLocalId);
};

class QueuePlaybackPanelItemActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;
    // Snapshot or error ("Failed to upsert item from domain").
    QFuture<QueuePlaybackPanelItemSnapshot> upsertItemFromDomain(const QueuePlaybackPanelItem& item,
                                                                 int panelLocalId);
    // true when the order was stored; false after a failure (nothing renumbered).
    QFuture<bool> reorderItems(const QList<int>& cueIds);
    QFuture<void> deleteItem(int cueLocalId);
};

class PanelItemPresetActionsNotifier : public ActionHolder {
    Q_OBJECT
public:
    using ActionHolder::ActionHolder;
    QFuture<PanelItemPresetSnapshot> savePreset(const PanelItemPresetSnapshot& snapshot);
    QFuture<void> deletePreset(int presetLocalId);
};

} // namespace kl
