# Node networking and DMX output: the network worker and its controller, the Art-Net engine,
# the own-address holder, the DMX merge buffer with its sinks and output services, the
# Bluetooth DMX pacing, the wake lock, and the state holder that moves patched fixtures with
# a node's universes (it writes through the repositories).
find_package(Qt6 QUIET COMPONENTS DBus)
kl_add_module(network
  SOURCES
    Controllers/Network/dmx_merge_buffer.h
    Controllers/Network/dmx_merge_buffer.cpp
    Controllers/Network/message_port.h
    Controllers/Network/message_port.cpp
    Controllers/Network/engine_messages.h
    Controllers/Network/engine_messages.cpp
    Controllers/Network/engine_isolate_entrypoint.h
    Controllers/Network/engine_isolate_entrypoint.cpp
    Controllers/Network/artdmx_batch_sender.h
    Controllers/Network/artdmx_batch_sender.cpp
    Controllers/Network/worker_event_dispatcher.h
    Controllers/Network/worker_event_dispatcher.cpp
    Controllers/Network/engine_worker_thread.h
    Controllers/Network/engine_worker_thread.cpp
    Controllers/Network/engine_isolate_controller.h
    Controllers/Network/engine_isolate_controller.cpp
    Controllers/Network/network_info.h
    Controllers/Network/network_info.cpp
    Controllers/Network/udp_artnet_transport.h
    Controllers/Network/artnet_server.h
    Controllers/Network/artnet_server.cpp
    Controllers/Network/network_change_monitor.h
    Controllers/Network/network_change_monitor.cpp
    Controllers/Network/ble_dmx_transport.h
    Controllers/Network/ble_dmx_transport.cpp
    Controllers/Network/transport_aware_sink.h
    Controllers/Network/transport_aware_sink.cpp
    Providers/network/dmx_output_provider.h
    Providers/network/dmx_output_provider.cpp
    Providers/network/fixture_dmx_service.h
    Providers/network/fixture_dmx_service.cpp
    Providers/network/artnet_engine_provider.h
    Providers/network/artnet_engine_provider.cpp
    Providers/network/node_command_provider.h
    Providers/network/node_command_provider.cpp
    Providers/network/wake_lock_coordinator.h
    Providers/network/wake_lock_coordinator.cpp
    Providers/network/wake_lock_platform.cpp
    Providers/network/fixture_universe_sync.h
    Providers/network/fixture_universe_sync.cpp
    Providers/network/fixture_universe_store.h
    Providers/network/fixture_universe_store.cpp
    Providers/network/patched_fixture_links.h
    Providers/network/patched_fixture_links.cpp
  DEPS kl_artnet kl_repos kl_model_show kl_shell_state Qt6::Network Qt6::Gui
)
if(TARGET Qt6::DBus AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_libraries(kl_network PUBLIC Qt6::DBus)
  target_compile_definitions(kl_network PRIVATE KL_HAVE_QTDBUS)
endif()
