# The queue playback panel page (route "queue-playback-panel"): its state (settings, tempo,
# blackout, firing by touch, mouse, keyboard and MIDI, MIDI learning with its badges and drawer,
# items and their order), the cue tiles over the play surface, and the request the cue editor ("single-fader-config") answers.
kl_add_module(pages_queue_playback
  SOURCES
    Pages/Show/Queue_Playback/flow_layout.h
    Pages/Show/Queue_Playback/list_row.h
    Pages/Show/Queue_Playback/flow_layout.cpp
    Pages/Show/Queue_Playback/panel_grid_layout.h
    Pages/Show/Queue_Playback/panel_grid_layout.cpp
    Pages/Show/Queue_Playback/panel_item_request.h
    Pages/Show/Queue_Playback/queue_playback.h
    Pages/Show/Queue_Playback/queue_playback_parts.h
    Pages/Show/Queue_Playback/queue_playback.cpp
    Pages/Show/Queue_Playback/queue_playback_items.cpp
    Pages/Show/Queue_Playback/queue_playback_tiles.cpp
    Pages/Show/Queue_Playback/queue_playback_midi.cpp
    Pages/Show/Queue_Playback/queue_playback_session.h
    Pages/Show/Queue_Playback/queue_playback_session.cpp
    Pages/Show/Queue_Playback/panel_midi_learn.h
    Pages/Show/Queue_Playback/panel_midi_learn.cpp
    Pages/Show/Queue_Playback/midi_binding_options.h
    Pages/Show/Queue_Playback/midi_binding_options.cpp
    Pages/Show/Queue_Playback/circle_color_picker.h
    Pages/Show/Queue_Playback/circle_color_picker.cpp
  DEPS kl_queue_playback kl_play_surface kl_shell kl_show_providers kl_show_playback kl_show_actions
       kl_show_editing kl_live_control
       kl_patch_providers kl_midi kl_timecode kl_network kl_repos kl_database kl_model_show kl_model
       kl_shell_helpers kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_queue_playback "pages_queue_playback_qml" PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/Queue_Playback/QueuePlaybackRoute.qml
    Pages/Show/Queue_Playback/QueuePlaybackPage.qml
    Pages/Show/Queue_Playback/CueTile.qml
    Pages/Show/Queue_Playback/ColorWheelTile.qml
    Pages/Show/Queue_Playback/DmxMapTile.qml
    Pages/Show/Queue_Playback/ShowButtonTile.qml
    Pages/Show/Queue_Playback/QueuePlaybackListRow.qml
    Pages/Show/Queue_Playback/MidiBadge.qml
    Pages/Show/Queue_Playback/MidiLearnDrawer.qml
    Pages/Show/Queue_Playback/ShowPlaybackOptions.qml
    Pages/Show/Queue_Playback/CircleColorPicker.qml
)
