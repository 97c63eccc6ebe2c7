kl_add_test(pages_patch_config
  SOURCES
    Pages/PatchConfig/patch_config_pages_test.cpp
  DEPS PkgConfig::SQLITE3
       Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Test)
# The application's QML types register themselves from static initialisers, as in app.so; the
# patch pages' too, for the wizard opened from the patch page as the window has it.
target_link_libraries(test_pages_patch_config PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_profiles> $<TARGET_FILE:kl_pages_patch_config>
  $<TARGET_FILE:kl_pages_patch> "-Wl,--no-whole-archive" kl_pages_patch kl_pages_patch_config)
add_dependencies(test_pages_patch_config kl_widgets kl_shell_helpers kl_pages_profiles
  kl_pages_patch_config kl_pages_patch)
