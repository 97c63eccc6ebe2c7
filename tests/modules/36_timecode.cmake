kl_add_test(timecode
  SOURCES
    Providers/network/timecode_test.cpp
  DEPS kl_timecode kl_midi kl_network kl_artnet kl_shell_helpers kl_model_show kl_model kl_core)
