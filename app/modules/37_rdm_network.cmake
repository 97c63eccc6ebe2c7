# RDM over the Art-Net engine: one controller per node (transactions, discovery, summaries,
# late answers), the buses on which the engine hands over received RDM traffic.
kl_add_module(rdm_network
  SOURCES
    Providers/network/rdm_controller_provider.h
    Providers/network/rdm_controller_provider.cpp
  DEPS kl_rdm kl_network kl_artnet
)
