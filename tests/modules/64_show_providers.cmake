kl_add_test(show_providers
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Providers/views/show_editor_providers_test.cpp
  DEPS kl_show_providers kl_show_playback kl_show_actions kl_show_editing kl_cloud kl_repos
       kl_database kl_model_show kl_model kl_shell_helpers PkgConfig::SQLITE3 Qt6::Test)
