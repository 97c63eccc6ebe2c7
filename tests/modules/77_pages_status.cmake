# The sync and upload status pages offscreen against the local cloud over loopback.
kl_add_test(pages_status
  SOURCES
    Controllers/Database/sync/sync_test_support.h
    Pages/Settings/status_pages_test.cpp
  DEPS kl_sync_up kl_sync_down kl_cloud kl_repos kl_database PkgConfig::SQLITE3 Qt6::Quick
       Qt6::QuickControls2 Qt6::Test Qt6::Network)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_status PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_home> $<TARGET_FILE:kl_pages_status> "-Wl,--no-whole-archive"
  kl_pages_status)
add_dependencies(test_pages_status kl_pages_status)
