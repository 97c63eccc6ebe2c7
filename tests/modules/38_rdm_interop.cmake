# olad as a peer: runs in network namespaces the test makes itself. The audit test runs the
# RDM tools' audit state as the page does, without its QML.
kl_add_test(rdm_interop
  SOURCES
    interop/rdm_olad_test.cpp
  DEPS kl_pages_device_list kl_rdm_network kl_rdm kl_network kl_artnet kl_model kl_core
       Qt6::Network)
