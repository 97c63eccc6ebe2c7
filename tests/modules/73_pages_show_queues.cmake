list(APPEND KL_LOOPBACK_SUITES pages_show_queues)
kl_add_test(pages_show_queues
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Providers/views/show_playback_test_support.h
    Pages/Show/show_queue_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test Qt6::Network)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_show_queues PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_play_surface> $<TARGET_FILE:kl_pages_show_queues> $<TARGET_FILE:kl_widgets>
  $<TARGET_FILE:kl_pages_timeline> $<TARGET_FILE:kl_pages_scene_editors>
  $<TARGET_FILE:kl_pages_home>
  "-Wl,--no-whole-archive" kl_pages_show_queues kl_widgets)
add_dependencies(test_pages_show_queues kl_pages_show_queues kl_widgets kl_pages_timeline
  kl_pages_scene_editors kl_pages_home)
