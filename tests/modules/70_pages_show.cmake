kl_add_test(pages_show
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Providers/views/show_playback_test_support.h
    Pages/Show/play_show_page_test.cpp
    Controllers/ShowPlayback/playback_lockout_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick
       Qt6::QuickControls2 Qt6::Test Qt6::Network)
# The page's QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_show PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_show> $<TARGET_FILE:kl_widgets>
  "-Wl,--no-whole-archive" kl_pages_show)
add_dependencies(test_pages_show kl_pages_show kl_widgets)
