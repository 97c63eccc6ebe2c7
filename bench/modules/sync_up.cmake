# Runs against the local cloud, which the test support library starts.
if(TARGET kl_test_support)
  kl_add_bench(sync_up SOURCES sync_up_bench.cpp DEPS kl_sync_up kl_cloud kl_repos kl_test_support Qt6::Network)
endif()
