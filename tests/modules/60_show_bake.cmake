kl_add_test(show_bake
  SOURCES
    Models/Data/show_playback_buffer_test.cpp
    Models/Data/show_playback_buffer_codec_test.cpp
  DEPS kl_show_bake kl_model_show kl_model kl_shell_helpers)
