# The Bluetooth link over a fake adapter: discovery, auto-connect, the connection manager and
# its MTU-sized writes, node commands, Bluetooth routes into the DMX output, the read-back.
kl_add_test(bluetooth
  SOURCES
    Controllers/Network/ble/fake_ble_adapter.h
    Controllers/Network/ble/ble_link_test.cpp
  DEPS kl_bluetooth kl_network kl_artnet kl_model_show kl_model)
