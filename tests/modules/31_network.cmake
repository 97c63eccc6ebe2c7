kl_add_test(network
  SOURCES
    Controllers/Network/dmx_merge_buffer_test.cpp
    Controllers/Network/dmx_write_batch_test.cpp
    Controllers/Network/engine_isolate_entrypoint_test.cpp
    Controllers/Network/engine_isolate_controller_test.cpp
    Controllers/Network/worker_event_dispatcher_test.cpp
    Controllers/Network/message_port_test.cpp
    Providers/network/artnet_engine_provider_test.cpp
    Controllers/Network/ble_dmx_transport_test.cpp
    Providers/network/dmx_output_provider_test.cpp
    Providers/network/wake_lock_coordinator_test.cpp
    Providers/network/engine_wiring_test.cpp
    Providers/network/fixture_universe_sync_test.cpp
  DEPS kl_network kl_artnet kl_repos kl_database kl_shell_helpers kl_model_show kl_model
       PkgConfig::SQLITE3)
