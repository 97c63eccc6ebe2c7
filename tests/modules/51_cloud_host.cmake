# The host's cloud plugins against the local cloud.
kl_add_test(cloud_host
  SOURCES host/cloud_plugins_test.cpp
  DEPS kl_host_plugins)
target_include_directories(test_cloud_host PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
