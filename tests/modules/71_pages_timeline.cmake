list(APPEND KL_LOOPBACK_SUITES pages_timeline)
kl_add_test(pages_timeline
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Pages/Show/timeline_maths_test.cpp
    Pages/Show/timeline_pages_test.cpp
    Pages/Show/timeline_sheets_test.cpp
    Pages/Show/patch_shows_tab_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test Qt6::Network)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_timeline PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_timeline> $<TARGET_FILE:kl_pages_patch>
  $<TARGET_FILE:kl_pages_show_queues> $<TARGET_FILE:kl_widgets> "-Wl,--no-whole-archive"
  kl_pages_patch kl_pages_show_queues kl_pages_timeline kl_widgets)
add_dependencies(test_pages_timeline kl_pages_timeline kl_pages_patch kl_pages_show_queues
  kl_widgets)
