# Firmware: the controller and legacy transfers over loopback UDP with fake nodes, and the
# catalogue and cache against the local cloud.
kl_add_test(firmware
  SOURCES
    Controllers/Network/ota/firmware_transfer_test.cpp
    Controllers/Network/ota/firmware_catalogue_test.cpp
  DEPS kl_firmware kl_bluetooth kl_network kl_artnet kl_model Qt6::Network)
