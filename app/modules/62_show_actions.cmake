# Action holders of the show side: shows, effects, show queues, queue playback panels and
# their cues, panel item presets and playback-file records; every write a user write.
kl_add_module(show_actions
  SOURCES
    Providers/actions/action_holder.h
    Providers/actions/show_actions.h
    Providers/actions/show_actions.cpp
    Providers/actions/panel_actions.h
    Providers/actions/panel_actions.cpp
    Providers/actions/playback_file_actions.h
    Providers/actions/playback_file_actions.cpp
    Providers/actions/effect_preset_actions.h
    Providers/actions/effect_preset_actions.cpp
    Providers/forms/show_form.h
    Providers/forms/show_form.cpp
    Providers/forms/playback_file_form.h
    Providers/forms/playback_file_form.cpp
  DEPS kl_show_editing kl_repos kl_database kl_model_show kl_model kl_core Qt6::Core
)
