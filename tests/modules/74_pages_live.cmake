# The live-control pages offscreen over the real output path on loopback.
list(APPEND KL_LOOPBACK_SUITES pages_live)
kl_add_test(pages_live
  SOURCES
    Pages/Live/live_pages_test.cpp
    Pages/Live/patch_interaction_pointer_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test)
# The application's QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_live PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_home> $<TARGET_FILE:kl_pages_live> "-Wl,--no-whole-archive" kl_pages_live)
add_dependencies(test_pages_live kl_widgets kl_shell_helpers kl_pages_home kl_pages_live)
