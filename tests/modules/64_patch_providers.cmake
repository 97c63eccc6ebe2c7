kl_add_test(patch_providers
  SOURCES
    Providers/patch/patch_providers_test.cpp
  DEPS kl_patch_providers kl_patch_forms PkgConfig::SQLITE3)
