kl_add_test(pages_profiles
  SOURCES
    Pages/Profiles/profile_pages_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test)
# The application's QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_profiles PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_profiles> "-Wl,--no-whole-archive" kl_pages_profiles)
add_dependencies(test_pages_profiles kl_widgets kl_shell_helpers kl_pages_profiles)

# The test slider dragged on the page reaches a fake node over loopback on the Art-Net port.
list(APPEND KL_LOOPBACK_SUITES pages_profiles_dmx)
kl_add_test(pages_profiles_dmx
  SOURCES
    Pages/Profiles/profile_test_slider_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test)
target_link_libraries(test_pages_profiles_dmx PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_profiles> "-Wl,--no-whole-archive" kl_pages_profiles)
add_dependencies(test_pages_profiles_dmx kl_widgets kl_shell_helpers kl_pages_profiles)
