# The host's cloud plugins against the local cloud (and a TLS peer made by the test).
kl_add_test(cloud_host
  SOURCES host/cloud_plugins_test.cpp
  DEPS kl_host_plugins Qt6::Network OpenSSL::SSL OpenSSL::Crypto)
target_include_directories(test_cloud_host PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
