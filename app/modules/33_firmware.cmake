# Node firmware: the maker's firmware packets, the catalogue and cache of the three wireless
# node families, the controller transfer (UDP or Bluetooth), the legacy node's transfer, and
# the progress and wake-lock run around them.
kl_add_module(firmware
  SOURCES
    Models/Data/artnet/artnet_firmware_packets.h
    Models/Data/artnet/artnet_firmware_packets.cpp
    Controllers/Network/ota/firmware_http.h
    Controllers/Network/ota/firmware_http.cpp
    Controllers/Network/ota/zazezevu_ota_controller.h
    Controllers/Network/ota/zazezevu_ota_controller.cpp
    Controllers/Network/ota/legacy_ota.h
    Controllers/Network/ota/legacy_ota.cpp
    Providers/network/ota_progress.h
    Providers/network/ota_progress.cpp
  DEPS kl_bluetooth kl_network kl_artnet kl_model kl_core Qt6::Network
)
