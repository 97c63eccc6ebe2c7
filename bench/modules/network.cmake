kl_add_bench(network SOURCES network_bench.cpp
  DEPS kl_network kl_artnet kl_shell_helpers kl_model_show kl_model kl_core Qt6::Network)
