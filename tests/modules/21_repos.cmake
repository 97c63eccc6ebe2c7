kl_add_test(repos
  SOURCES
    Controllers/Database/sql/repos/repo_test_support.h
    Controllers/Database/sql/repos/mutation_repo_test.cpp
    Controllers/Database/sql/repos/user_writes_test.cpp
    Controllers/Database/sql/repos/ingest_test.cpp
    Controllers/Database/sql/repos/link_sets_test.cpp
    Controllers/Database/sql/repos/watch_test.cpp
    Controllers/Database/mappers/id_mapper_test.cpp
    Providers/repos/repo_providers_test.cpp
    Providers/snapshots/snapshot_providers_test.cpp
  DEPS kl_repos kl_database kl_model kl_model_show PkgConfig::SQLITE3 Qt6::Test)
