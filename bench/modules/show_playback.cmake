kl_add_bench(show_playback SOURCES show_playback_bench.cpp
  DEPS kl_show_playback kl_network kl_artnet kl_show_bake kl_model_show kl_model kl_core
       Qt6::Network)
