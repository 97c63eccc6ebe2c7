# The editing side of the queue playback panels: the cue editor (route
# "single-fader-config", the override editor's frame in cue mode around the cue's channel
# sliders) answering the panel page's request; the store of the panels' background photos;
# the MIDI mappings sheet over the panel's MIDI mapper; the patch page's list of its panels; the
# add-tile sheet with its show picker and the panel-item preset sheet.
kl_add_module(pages_panel_editing
  SOURCES
    Pages/Show/Queue_Playback/fader_configuration.h
    Pages/Show/Queue_Playback/fader_configuration.cpp
    Pages/Show/Queue_Playback/fader_configuration_session.h
    Pages/Show/Queue_Playback/fader_configuration_session.cpp
    Pages/Show/Queue_Playback/panel_background.h
    Pages/Show/Queue_Playback/panel_background.cpp
    Pages/Show/Queue_Playback/midi_mappings_sheet.h
    Pages/Show/Queue_Playback/midi_mappings_sheet.cpp
    Pages/Show/Queue_Playback/queue_playback_list.h
    Pages/Show/Queue_Playback/queue_playback_list.cpp
    Pages/Show/Queue_Playback/panel_item_presets.h
    Pages/Show/Queue_Playback/panel_item_presets.cpp
    Pages/Show/Queue_Playback/panel_editing_tools.h
    Pages/Show/Queue_Playback/panel_editing_tools.cpp
    Pages/Show/Queue_Playback/show_picker.h
    Pages/Show/Queue_Playback/show_picker.cpp
    Pages/Show/Queue_Playback/show_button_options.h
    Pages/Show/Queue_Playback/show_button_options.cpp
    Pages/Show/Queue_Playback/widget_options.h
    Pages/Show/Queue_Playback/widget_options.cpp
  DEPS kl_pages_queue_playback kl_pages_show_queues kl_show_providers kl_midi kl_pages_scene_editors kl_shell kl_show_actions kl_show_editing
       kl_network kl_repos kl_database kl_model_show kl_model kl_shell_helpers kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_panel_editing "pages_panel_editing_qml" PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/Queue_Playback/QueuePlaybackItemFormRoute.qml
    Pages/Show/Queue_Playback/CueSlidersView.qml
    Pages/Show/Queue_Playback/MidiMappingsSheet.qml
    Pages/Show/Queue_Playback/QueuePlaybackList.qml
    Pages/Show/Queue_Playback/PanelItemPresetSheet.qml
    Pages/Show/Queue_Playback/PanelAddSheet.qml
    Pages/Show/Queue_Playback/QueuePlaybackEditingLayer.qml
    Pages/Show/Queue_Playback/ShowPickerSheet.qml
    Pages/Show/Queue_Playback/ShowButtonOptionsSheet.qml
    Pages/Show/Queue_Playback/WidgetOptionsSheet.qml
)
