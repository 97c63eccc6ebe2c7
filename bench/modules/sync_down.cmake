kl_add_bench(sync_down SOURCES sync_down_bench.cpp DEPS kl_sync_down kl_test_support Qt6::Network)
