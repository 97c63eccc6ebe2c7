#pragma once
// The record conversions of the panel kinds in the older boxes: show queues ("effectsPanels",
// with their override items and their shows), queue playback panels (with their cue items)
// and the information records of node recordings ("playbackFiles"). The getters rebuild the
// domain entities and only read; the builders write an entity into its box, children first,
// and return the record.
//
// Matching as in legacy_online.h: a record matches an id when its id or its local id equals
// it, and 0 matches nothing. The panel and recording builders take no re-key flag: their
// entity was just created on the server, its local id finds the record, which takes the
// server id; they refuse a local id of 0. Panel items are written in re-key mode by their
// panel, in normal mode when saved alone.
//
// The boxes are written as soon as a builder runs; they must be open for writing. UI thread
// only.
//
//   auto panel = kl::legacy::toQueuePlaybackPanel(store,
//   *store.box("queuePlaybackPanels")->get(key)); kl::legacy::fromQueuePlaybackPanel(store,
//   *created);

#include "Controllers/Database/legacy/box_store.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/queue_playback_data.h"
#include "Models/Data/show_playback_file_info.h"

namespace kl::legacy {

ShowPlaybackFileInfo toPlaybackFile(const BoxValue& record);
BoxValue fromPlaybackFile(CacheBoxStore& store, const ShowPlaybackFileInfo& file);

QueuePlaybackPanelItemPtr toQueuePlaybackPanelItem(const BoxValue& record);
std::shared_ptr<QueuePlaybackPanelData> toQueuePlaybackPanel(const CacheBoxStore& store,
                                                             const BoxValue& record);
// The fixture ids inside the item's cue effects are rewritten, in the item itself too, to the
// ids of the fixture records they match.
BoxValue fromQueuePlaybackPanelItem(CacheBoxStore& store, QueuePlaybackPanelItem& item, bool rekey);
// Updating a stored panel whose patch has no record fails (its items are written by then).
BoxValue fromQueuePlaybackPanel(CacheBoxStore& store, const QueuePlaybackPanelData& panel);

EffectsPanelItemPtr toEffectsPanelItem(const CacheBoxStore& store, const BoxValue& record);
EffectsPanelPtr toEffectsPanel(const CacheBoxStore& store, const BoxValue& record);
// An item whose group has id -1 loses its group, in the item itself too. The item's effect is
// written with the same re-key flag; its fixture and group records are not written.
BoxValue fromEffectsPanelItem(CacheBoxStore& store, EffectsPanelItem& item, bool rekey);
// The panel's shows are written in normal mode.
BoxValue fromEffectsPanel(CacheBoxStore& store, const EffectsPanelData& panel);

} // namespace kl::legacy
