# The timeline editor: the read side of the show lists, the timeline's shared view state, the
# show list of a patch, the configure-show page (routes "create-show", "edit-show") and the
# timeline page (route "single-show") with its rows, scene cards, scene sheet, slider and player
# bar.
kl_add_module(pages_timeline
  SOURCES
    Providers/views/show_providers.h
    Providers/views/show_providers.cpp
    Providers/views/timeline_ui_providers.h
    Providers/views/timeline_ui_providers.cpp
    Pages/Show/Timeline/timeline_layout.h
    Pages/Show/Timeline/timeline_layout.cpp
    Pages/Show/Timeline/timeline_item_bottom_sheet.h
    Pages/Show/Timeline/timeline_item_bottom_sheet.cpp
    Pages/Show/show_list.h
    Pages/Show/show_list.cpp
    Pages/Show/configure_show.h
    Pages/Show/configure_show.cpp
    Pages/Show/editor_requests.h
    Pages/Show/single_show_page.h
    Pages/Show/single_show_page.cpp
    Pages/Show/timeline_sessions.h
    Pages/Show/timeline_sessions.cpp
    Pages/Show/timeline_registration.cpp
  DEPS kl_shell kl_show_providers kl_show_playback kl_show_actions kl_show_editing kl_network
       kl_artnet kl_repos kl_database kl_model_show kl_model kl_shell_helpers kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_timeline "pages_timeline_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/ConfigureShowRoute.qml
    Pages/Show/ConfigureShowPage.qml
    Pages/Show/TimelineRoute.qml
    Pages/Show/Timeline/TimelinePage.qml
    Pages/Show/Timeline/SceneSheet.qml
)
