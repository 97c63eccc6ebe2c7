kl_add_bench(artnet_flood SOURCES artnet_flood_bench.cpp
  DEPS kl_network kl_artnet kl_repos kl_database kl_shell_helpers kl_model_show kl_model kl_core
       Qt6::Network PkgConfig::SQLITE3)
