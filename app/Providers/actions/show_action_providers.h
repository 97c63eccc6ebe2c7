#pragma once
// The action holders of the show side in the state container, each built on first use and
// kept for the whole run (a write a page starts as it closes still completes). Each writes
// for whoever is signed in when the operation runs (currentUserIdProvider). The show actions
// remove a deleted show's baked file from the buffer cache (showBufferCacheProvider).
//
//   container.read(kl::showActionsProvider)->deleteShow(showId);

#include "Providers/actions/effect_preset_actions.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/playback_file_actions.h"
#include "Providers/actions/show_actions.h"
#include "Providers/core/state_container.h"
#include "Providers/views/show_player_provider.h"

namespace kl {

extern Provider<ShowActionsNotifier> showActionsProvider;
extern Provider<EffectActionsNotifier> effectActionsProvider;
// Its stores of linked frames reload every open timeline editor.
extern Provider<EffectPresetActionsNotifier> effectPresetActionsProvider;
extern Provider<EffectsPanelActionsNotifier> effectsPanelActionsProvider;
extern Provider<QueuePlaybackPanelActionsNotifier> queuePlaybackPanelActionsProvider;
extern Provider<QueuePlaybackPanelItemActionsNotifier> queuePlaybackPanelItemActionsProvider;
extern Provider<PanelItemPresetActionsNotifier> panelItemPresetActionsProvider;
extern Provider<PlaybackFileActionsNotifier> playbackFileActionsProvider;

} // namespace kl
