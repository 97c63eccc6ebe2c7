# Show playback: the fingerprint of a stored show, the on-disk cache of baked buffers and the
# bake-or-load road to it, the player of a baked show (looks, transport, play modes, timecode
# chase), the shared timeline layer through which players reach the DMX output, the play-show
# page's player state holder, the queue show player, the live timeline player (the timeline
# pages' preview) with its state holder,.
kl_add_module(show_playback
  SOURCES
    Controllers/ShowPlayback/show_buffer_fingerprint.h
    Controllers/ShowPlayback/show_buffer_fingerprint.cpp
    Controllers/ShowPlayback/show_buffer_cache.h
    Controllers/ShowPlayback/show_buffer_cache.cpp
    Controllers/ShowPlayback/bake_or_load.h
    Controllers/ShowPlayback/bake_or_load.cpp
    Controllers/ShowPlayback/show_player_service.h
    Controllers/ShowPlayback/show_player_service.cpp
    Providers/views/timeline_layer_mixer.h
    Providers/views/timeline_layer_mixer.cpp
    Providers/views/show_player_provider.h
    Providers/views/show_player_provider.cpp
    Providers/views/queue_show_player_provider.h
    Providers/views/queue_show_player_provider.cpp
    Models/Data/show_override_effect.h
    Controllers/Timeline/timeline_playback_service.h
    Controllers/Timeline/timeline_playback_service.cpp
    Providers/views/timeline_playback_provider.h
    Providers/views/timeline_playback_provider.cpp
  DEPS kl_timecode kl_show_editing kl_show_bake kl_repos kl_database kl_network kl_midi kl_model_show kl_model
       kl_core Qt6::Core
)
