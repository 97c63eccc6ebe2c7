# The Bluetooth LE link to the maker's wireless nodes: the adapter layer (QtBluetooth), the
# connection manager and GATT profile, discovery and auto-connect, node commands and the
# Bluetooth routes into the DMX output; and the merged DMX read-back of a node.
find_package(Qt6 REQUIRED COMPONENTS Bluetooth)
find_package(Qt6 QUIET COMPONENTS DBus)
kl_add_module(bluetooth
  SOURCES
    Controllers/Network/ble/ble_adapter.h
    Controllers/Network/ble/ble_adapter.cpp
    Controllers/Network/ble/universal_ble_adapter.h
    Controllers/Network/ble/universal_ble_adapter.cpp
    Controllers/Network/ble/ble_connection_manager.h
    Controllers/Network/ble/ble_connection_manager.cpp
    Providers/network/ble_discovery.h
    Providers/network/ble_discovery.cpp
    Providers/network/ble_command.h
    Providers/network/ble_command.cpp
    Providers/network/ble_providers.cpp
    Providers/network/device_dmx_readback.h
    Providers/network/device_dmx_readback.cpp
  DEPS kl_network kl_artnet kl_model kl_core Qt6::Bluetooth Qt6::Network
)
if(TARGET Qt6::DBus AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_libraries(kl_bluetooth PUBLIC Qt6::DBus)
  target_compile_definitions(kl_bluetooth PRIVATE KL_HAVE_QTDBUS)
endif()
