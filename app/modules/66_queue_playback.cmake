# The queue playback panels' logic without pages: the cue output engine (levels, fades, solo,
# minimum hold, inhibitors, the recomposition that writes only changed channels), the
# per-writer ownership of the manual layer, and the panel's read side over the snapshot
# streams (the panel with its cues and patch, the counts).
kl_add_module(queue_playback
  SOURCES
    Controllers/QueuePlayback/cue_output_engine.h
    Controllers/QueuePlayback/cue_output_engine.cpp
    Providers/views/queue_playback_panel_providers.h
    Providers/views/queue_playback_panel_providers.cpp
  DEPS kl_patch_providers kl_patch_forms kl_show_actions kl_show_editing kl_repos kl_database
       kl_model_show kl_model kl_core Qt6::Core
)
