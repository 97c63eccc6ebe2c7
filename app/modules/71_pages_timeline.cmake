# The timeline editor: the read side of the show lists, the timeline's shared view state, the
# show list of a patch, the configure-show page (routes "create-show", "edit-show") and the
# timeline page (route "single-show") with its rows, scene cards, scene sheet, slider and player
# bar (also in the sequence editor's mode), its multiple-selection options, show and row sheets and presets strip, the device sync list
# ("device-sync"), the preset categories and their page ("select-preset-category",
# "create-preset").
kl_add_module(pages_timeline
  SOURCES
    Providers/views/show_providers.h
    Providers/views/show_providers.cpp
    Providers/views/timeline_ui_providers.h
    Providers/views/timeline_ui_providers.cpp
    Providers/views/effect_preset_category_providers.h
    Providers/views/effect_preset_category_providers.cpp
    Pages/Show/Timeline/timeline_layout.h
    Pages/Show/Timeline/timeline_layout.cpp
    Pages/Show/Timeline/timeline_item_bottom_sheet.h
    Pages/Show/Timeline/timeline_item_bottom_sheet.cpp
    Pages/Show/Timeline/timeline_multiple_selection.h
    Pages/Show/Timeline/timeline_multiple_selection.cpp
    Pages/Show/Timeline/timeline_bottom_sheet.h
    Pages/Show/Timeline/timeline_bottom_sheet.cpp
    Pages/Show/Timeline/timeline_device_sync_list.h
    Pages/Show/Timeline/timeline_device_sync_list.cpp
    Pages/Show/Timeline/timeline_building_blocks.h
    Pages/Show/Timeline/timeline_building_blocks.cpp
    Pages/Show/Timeline/timeline_building_blocks_category_list.h
    Pages/Show/Timeline/timeline_building_blocks_category_list.cpp
    Pages/Show/Timeline/node_recording_file.h
    Pages/Show/Timeline/node_recording_file.cpp
    Pages/Show/show_list.h
    Pages/Show/show_list.cpp
    Pages/Show/configure_show.h
    Pages/Show/configure_show.cpp
    Pages/Show/editor_requests.h
    Pages/Show/single_show_page.h
    Pages/Show/single_show_page.cpp
    Pages/Show/Timeline/timeline_strip_parts.h
    Pages/Show/Timeline/timeline_card_paint.h
    Pages/Show/Timeline/timeline_card_paint.cpp
    Pages/Show/Timeline/timeline_row_cards.h
    Pages/Show/Timeline/timeline_row_cards.cpp
    Pages/Show/timeline_sessions.h
    Pages/Show/device_sync_fixtures.h
    Pages/Show/timeline_sessions.cpp
    Pages/Show/timeline_registration.cpp
    Providers/views/sequence_editor_provider.h
    Providers/views/sequence_editor_provider.cpp
  DEPS kl_shell kl_sync_up kl_cloud kl_widgets kl_show_providers kl_show_playback kl_show_actions
       kl_show_editing kl_network kl_artnet kl_repos kl_database kl_model_show kl_model kl_shell_helpers kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_timeline "pages_timeline_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/ConfigureShowRoute.qml
    Pages/Show/ConfigureShowPage.qml
    Pages/Show/TimelineRoute.qml
    Pages/Show/Timeline/TimelinePage.qml
    Pages/Show/Timeline/SceneSheet.qml
    Pages/Show/Timeline/TimelineMultipleSelection.qml
    Pages/Show/Timeline/TimelineMultipleSelectionSheet.qml
    Pages/Show/Timeline/TimelineBottomSheet.qml
    Pages/Show/Timeline/TimelineRowBottomSheet.qml
    Pages/Show/Timeline/TimelinePresets.qml
    Pages/Show/Timeline/TimelinePresetBottomSheet.qml
    Pages/Show/Timeline/TimelineSheetHeader.qml
    Pages/Show/Timeline/TimelineSheetLine.qml
    Pages/Show/Timeline/TimelineDeviceSyncList.qml
    Pages/Show/Timeline/TimelinePresetsCategoryList.qml
    Pages/Show/DeviceSyncRoute.qml
    Pages/Show/PresetCategoryRoute.qml
)
