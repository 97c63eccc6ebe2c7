kl_add_test(patch_forms
  SOURCES
    Controllers/Patch/patch_rules_test.cpp
    Controllers/Patch/patch_map_model_test.cpp
    Controllers/Patch/rdm_patch_test.cpp
    Controllers/Helpers/show_editing_support.h
    Providers/actions/patch_actions_test.cpp
    Providers/forms/patch_forms_test.cpp
  DEPS kl_patch_forms kl_show_actions kl_show_editing kl_repos kl_database kl_model
       kl_shell_helpers PkgConfig::SQLITE3 Qt6::Test)
