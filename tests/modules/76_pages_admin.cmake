# The admin page: the read-only SQL tab against a real SQLite file, access by claim, the
# database tabs, the wipe, the node-side tab texts, and the pages offscreen under real mouse
# taps, grabbed to PNG.
kl_add_test(pages_admin
  SOURCES
    Pages/Settings/admin_sql_test.cpp
    Pages/Settings/admin_page_test.cpp
  DEPS kl_repos kl_database kl_core PkgConfig::SQLITE3 Qt6::Quick
       Qt6::QuickControls2 Qt6::Qml Qt6::Test)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_admin PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_admin> "-Wl,--no-whole-archive" kl_pages_admin)
add_dependencies(test_pages_admin kl_widgets kl_shell_helpers kl_pages_admin)
