kl_add_test(model_show
  SOURCES
    Models/Data/ez_animation_test.cpp
    Models/Data/effects_panel_ui_data_test.cpp
    Models/Data/effect_test.cpp
    Models/Data/show_test.cpp
    Models/Data/show_recording_test.cpp
    Models/Data/panels_test.cpp
    Models/Data/online_writes_test.cpp
    Models/Data/flat/show_model_snapshots_test.cpp
    Models/Data/flat/snapshot_fields_test.cpp
  DEPS kl_model_show kl_model kl_shell_helpers)
