# The node remote log: its packets, the stream of log lines of every node, the log commands
# and the Bluetooth snapshot, the list model the log card shows, and the admin switch.
kl_add_module(node_log
  SOURCES
    Models/Data/artnet/artnet_orvan_log_packets.h
    Models/Data/artnet/artnet_orvan_log_packets.cpp
    Providers/network/tessik_log.h
    Providers/network/tessik_log.cpp
  DEPS kl_bluetooth kl_network kl_artnet kl_model kl_core
)
