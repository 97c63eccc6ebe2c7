#pragma once
// The read side of the queue playback panels, as holders of the state container that follow
// the repositories' snapshot streams (store_query.h):
//
//   queuePlaybackPanelProvider(panelId)           the panel with its cues and patch, or none
//                                                 (panel or patch missing)
//   queuePlaybackPanelItemsForPanelProvider(id)   the panel's cues in order index order
//   queuePlaybackPanelCountForPatchProvider(id)   the number of panels of a patch
//   queuePlaybackPanelItemCountProvider(id)       the number of cues of a panel
//
// A cue whose effects or style text cannot be read still loads (no effects; the default
// style); only a failing database read fails a holder. UI thread only.

#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_snapshot.h"
#include "Models/Data/queue_playback_data.h"
#include "Providers/patch/store_query.h"

#include <memory>
#include <optional>
#include <vector>

namespace kl {

using QueuePlaybackPanelPtr = std::shared_ptr<const QueuePlaybackPanelData>;
using QueuePlaybackPanelValue = StoreQuery<std::optional<QueuePlaybackPanelPtr>>;
using QueuePlaybackItemsValue = StoreQuery<std::vector<QueuePlaybackPanelItemPtr>>;
using CountValue = StoreQuery<int>;

// The conversions (pure; the tests call them directly).
QueuePlaybackPanelItemPtr hydrateQueuePlaybackItem(const QueuePlaybackPanelItemSnapshot& s);
QueuePlaybackPanelPtr hydrateQueuePlaybackPanel(const QueuePlaybackPanelSnapshot& s,
                                                std::vector<QueuePlaybackPanelItemPtr> items,
                                                PatchPtr patch);
// Inside a job: the panel as the provider assembles it.
std::optional<QueuePlaybackPanelPtr> assembleQueuePlaybackPanelIn(const ShowStore& st,
                                                                  std::int64_t panelId);

extern Family<QueuePlaybackPanelValue, std::int64_t> queuePlaybackPanelProvider;
extern Family<QueuePlaybackItemsValue, std::int64_t> queuePlaybackPanelItemsForPanelProvider;
extern Family<CountValue, std::int64_t> queuePlaybackPanelCountForPatchProvider;
extern Family<CountValue, std::int64_t> queuePlaybackPanelItemCountProvider;

} // namespace kl
