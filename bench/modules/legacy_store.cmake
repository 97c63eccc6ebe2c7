kl_add_bench(legacy_store SOURCES legacy_store_bench.cpp DEPS kl_legacy_store kl_repos)
