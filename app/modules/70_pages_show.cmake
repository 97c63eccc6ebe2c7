# The play-show page (route "play-show"): its state over the show player, the show's waveform
# samples (drawn by the shared waveform view), the session the route opens with, and the QML.
kl_add_module(pages_show
  SOURCES
    Controllers/ShowPlayback/show_waveform.h
    Controllers/ShowPlayback/show_waveform.cpp
    Pages/Show/play_show_page.h
    Pages/Show/play_show_page.cpp
    Pages/Show/play_show_session.h
    Pages/Show/play_show_session.cpp
    Pages/Show/play_show_registration.cpp
  DEPS kl_shell kl_show_providers kl_show_playback kl_widgets kl_network kl_model_show kl_model
       kl_shell_helpers kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_show "pages_show_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/PlayShowPage.qml
    Pages/Show/PlayShowRoute.qml
)
