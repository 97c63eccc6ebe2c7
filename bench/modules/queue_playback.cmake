kl_add_bench(queue_playback SOURCES queue_playback_bench.cpp
  DEPS kl_queue_playback kl_network kl_core Qt6::Network)
