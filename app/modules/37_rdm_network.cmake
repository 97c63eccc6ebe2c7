# RDM over the Art-Net engine: one controller per node (transactions, discovery, summaries,
# late answers), the parameter objects' link to them, the configuration controller of the RDM device page, the product category names, the audit over tested parameter objects, the buses on which the engine hands over received RDM traffic.
kl_add_module(rdm_network
  SOURCES
    Models/Data/rdm/rdm_patch_result.h
    Models/Data/rdm/rdm_patch_result.cpp
    Providers/network/rdm_controller_provider.h
    Providers/network/rdm_controller_provider.cpp
    Providers/network/rdm_pid_link.h
    Providers/network/rdm_pid_link.cpp
    Providers/network/rdm_config_controller_provider.h
    Providers/network/rdm_config_controller_provider.cpp
    Providers/network/rdm_audit.h
    Providers/network/rdm_audit.cpp
  DEPS kl_rdm kl_rdm_pids kl_rdm_table kl_network kl_artnet
)
