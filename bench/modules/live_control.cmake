kl_add_bench(live_control SOURCES live_control_bench.cpp
  DEPS kl_live_control kl_network kl_core Qt6::Network)
