# Runs against the local cloud, which the test support library starts.
if(TARGET kl_test_support)
  kl_add_bench(pacing SOURCES pacing_bench.cpp
    DEPS kl_sync_up kl_cloud kl_show_playback kl_network kl_artnet kl_repos kl_database
         kl_shell_helpers kl_model_show kl_model kl_core kl_test_support Qt6::Network)
endif()
