list(APPEND KL_LOOPBACK_SUITES rdm_network)
kl_add_test(rdm_network
  SOURCES
    Providers/network/rdm_scripted_node.h
    Providers/network/rdm_controller_test.cpp
    Providers/network/rdm_config_controller_test.cpp
  DEPS kl_rdm_network kl_rdm_pids kl_rdm_table kl_rdm kl_network kl_artnet kl_model kl_core Qt6::Network)
