# The node remote log: packets, the stream, commands, the Bluetooth snapshot and the model.
kl_add_test(node_log
  SOURCES
    Providers/network/tessik_log_test.cpp
  DEPS kl_node_log kl_bluetooth kl_network kl_artnet kl_model)
