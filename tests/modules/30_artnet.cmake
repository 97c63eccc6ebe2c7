kl_add_test(artnet
  SOURCES
    Models/Data/artnet/artnet_codec_test.cpp
    Models/Data/artnet/poll_reply_builder.h
    Models/Data/artnet/device_profiles_test.cpp
    Models/Data/artnet/artnet_texts_test.cpp
    Providers/network/discovered_nodes_provider_test.cpp
    Controllers/Network/requests/request_manager_test.cpp
    Providers/network/node_queries_test.cpp
    Controllers/Network/requests/config_requests_test.cpp
  DEPS kl_artnet kl_network kl_model kl_core Qt6::Network Qt6::Test)
