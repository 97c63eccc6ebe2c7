kl_add_test(pages_patch
  SOURCES
    Pages/Patch/patch_pages_test.cpp
    Pages/Patch/patch_flow_pages_test.cpp
  DEPS kl_pages_patch kl_patch_providers kl_patch_forms kl_shell_helpers kl_model kl_core PkgConfig::SQLITE3
       Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Test)
