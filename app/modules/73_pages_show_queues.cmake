# The show queues: the show-queue page (route "single-effects-panel") with its transport, tap
# tempo, override tiles over the play surface and the overrides on the running show; the show
# list in selection mode (route "add-show-to-panel"); the override editor with its style
# picker (route "create-custom-override").
kl_add_module(pages_show_queues
  SOURCES
    Providers/views/show_override_effects_provider.h
    Providers/views/show_override_effects_provider.cpp
    Pages/Show/Show_Queue/tap_tempo.h
    Pages/Show/Show_Queue/tap_tempo.cpp
    Pages/Show/Show_Queue/show_queue_page.h
    Pages/Show/Show_Queue/show_queue_page.cpp
    Pages/Show/Show_Queue/override_tile.h
    Pages/Show/Show_Queue/override_tile.cpp
    Pages/Show/Show_Queue/style_picker.h
    Pages/Show/Show_Queue/style_picker.cpp
    Pages/Show/Show_Queue/override_editor.h
    Pages/Show/Show_Queue/override_editor.cpp
    Pages/Show/Show_Queue/named_row_list.h
    Pages/Show/Show_Queue/named_row_list.cpp
    Pages/Show/Show_Queue/show_queue_list.h
    Pages/Show/Show_Queue/show_queue_list.cpp
    Pages/Show/Show_Queue/show_queue_session.h
    Pages/Show/Show_Queue/show_queue_session.cpp
  DEPS kl_pages_scene_editors kl_pages_timeline kl_play_surface kl_widgets kl_shell kl_show_providers kl_show_playback
       kl_show_actions kl_show_editing kl_network kl_artnet kl_repos kl_database kl_model_show
       kl_model kl_shell_helpers kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_show_queues "pages_show_queues_qml" PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/Show_Queue/ShowQueueRoute.qml
    Pages/Show/Show_Queue/ShowQueuePage.qml
    Pages/Show/Show_Queue/OverrideTile.qml
    Pages/Show/Show_Queue/TapTempoSection.qml
    Pages/Show/Show_Queue/SelectShowRoute.qml
    Pages/Show/Show_Queue/OverrideEditorRoute.qml
    Pages/Show/Show_Queue/OverrideEditorPage.qml
    Pages/Show/Show_Queue/StylePickerDialog.qml
    Pages/Show/Show_Queue/ShowQueueList.qml
)
