kl_add_test(pages_patch
  SOURCES
    Pages/Patch/patch_pages_test.cpp
    Pages/Patch/patch_flow_pages_test.cpp
  DEPS kl_patch_providers kl_patch_forms kl_shell_helpers kl_model kl_core PkgConfig::SQLITE3
       Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Test)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_patch PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_patch> $<TARGET_FILE:kl_pages_home>
  $<TARGET_FILE:kl_widgets> "-Wl,--no-whole-archive" kl_pages_patch)
add_dependencies(test_pages_patch kl_pages_patch kl_pages_home kl_widgets)
