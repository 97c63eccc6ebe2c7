# The home page's and the main menu's ports over the real sync, against the local cloud.
kl_add_test(sync_ports
  SOURCES
    Pages/Root/sync_ports_test.cpp
    Controllers/Database/sync/sync_test_support.h
    Views/qml_test_support.h
  DEPS kl_shell kl_sync_up kl_sync_down kl_cloud kl_repos kl_database PkgConfig::SQLITE3
       Qt6::Network Qt6::Quick Qt6::Test)
# The QML types and resources register themselves from static initialisers, as in app.so.
target_link_libraries(test_sync_ports PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_home> "-Wl,--no-whole-archive" kl_pages_home)
add_dependencies(test_sync_ports kl_widgets kl_shell_helpers kl_pages_home)
