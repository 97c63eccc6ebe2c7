# The scene editors: the editors of one timeline scene and their routes.
kl_add_module(pages_scene_editors
  SOURCES
    # The animation, fade and sequence editors.
    Pages/Show/Building_Block_Forms/animation_timeline_form.h
    Pages/Show/Building_Block_Forms/animation_timeline_form.cpp
    Pages/Show/Building_Block_Forms/fade_timeline_form.h
    Pages/Show/Building_Block_Forms/fade_timeline_form.cpp
    Pages/Show/Building_Block_Forms/sequence_timeline_form.h
    Pages/Show/Building_Block_Forms/sequence_timeline_form.cpp
    Pages/Show/Building_Block_Forms/animation_fade_sequence_sessions.h
    Pages/Show/Building_Block_Forms/animation_fade_sequence_sessions.cpp
    Pages/Show/Building_Block_Forms/scene_editors_b_registration.cpp
  DEPS kl_pages_timeline kl_shell kl_widgets kl_show_providers kl_show_playback kl_show_actions
       kl_show_editing kl_network kl_artnet kl_repos kl_database kl_model_show kl_model
       kl_shell_helpers kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_scene_editors "pages_scene_editors_b_qml" PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    # The animation, fade and sequence editors.
    Pages/Show/Building_Block_Forms/AnimationChannelList.qml
    Pages/Show/Building_Block_Forms/FadeChannelList.qml
)
