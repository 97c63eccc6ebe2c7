# The show side in the state container: the timeline and show-queue editors (one per show or
# queue, kept until their queued steps are stored), the stored show and recording followed by
# id, the show and recording working copies, and the action holders with the buffer cache.
kl_add_module(show_providers
  SOURCES
    Providers/views/show_editor_providers.h
    Providers/views/show_editor_providers.cpp
    Providers/actions/show_action_providers.h
    Providers/actions/show_action_providers.cpp
  DEPS kl_show_playback kl_show_actions kl_show_editing kl_cloud kl_repos kl_database
       kl_model_show kl_model kl_core Qt6::Core
)
