kl_add_test(show_bake
  SOURCES
    Models/Data/show_playback_buffer_test.cpp
    Models/Data/show_bake_golden_test.cpp
    Models/Data/show_playback_buffer_codec_test.cpp
  DEPS kl_show_bake kl_model_show kl_model kl_shell_helpers)
kl_add_test(show_editing
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Controllers/Helpers/show_hydration_test.cpp
    Providers/views/timeline_editor_test.cpp
    Providers/views/show_queue_editor_test.cpp
    Providers/views/persist_queue_test.cpp
  DEPS kl_show_editing kl_show_bake kl_repos kl_database kl_model_show kl_model kl_shell_helpers
       PkgConfig::SQLITE3 Qt6::Test)
kl_add_test(show_actions
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Providers/actions/show_actions_test.cpp
  DEPS kl_show_actions kl_show_editing kl_repos kl_database kl_model_show kl_model
       kl_shell_helpers PkgConfig::SQLITE3 Qt6::Test)
