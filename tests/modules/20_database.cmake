kl_add_test(database
  SOURCES
    Controllers/Database/sql/db_test_support.h
    Controllers/Database/sql/generated_code_test.cpp
    Controllers/Database/sql/app_database_test.cpp
    Controllers/Database/sql/migration_test.cpp
    Controllers/Database/sql/transaction_watch_test.cpp
    Controllers/Database/sql/sql_cache_test.cpp
    Controllers/Database/sql/schema_ddl_test.cpp
    Controllers/Database/sql/date_seconds_test.cpp
  DEPS kl_database PkgConfig::SQLITE3)
