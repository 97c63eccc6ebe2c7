# The settings page: its state over a real preference file, the page offscreen used with the
# mouse (grabbed to PNG), the pairing sheet, the standard-RGB switch, and account deletion
# against the local cloud through the host's cloud plugins.
kl_add_test(pages_settings
  SOURCES
    Pages/Settings/settings_fakes.h
    Pages/Settings/user_settings_test.cpp
    Pages/Settings/user_settings_page_test.cpp
    Pages/Settings/user_settings_cloud_test.cpp
    Controllers/Firebase/cloud_fixture.h
  DEPS kl_shell kl_cloud kl_midi kl_timecode kl_host_plugins PkgConfig::SQLITE3
       Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Test)
target_include_directories(test_pages_settings PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
# The pages' QML types and resources register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_settings PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_settings> $<TARGET_FILE:kl_pages_home>
  $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers> "-Wl,--no-whole-archive"
  kl_pages_settings)
add_dependencies(test_pages_settings kl_pages_settings kl_pages_home kl_widgets kl_shell_helpers)
