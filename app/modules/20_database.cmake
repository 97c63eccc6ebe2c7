# Local database: the SQLite file, its worker connection, the generated table code, the
# schema and its upgrades, and the database owner SqlCache.
kl_add_module(database
  SOURCES
    Controllers/Database/sql/sql_value.h
    Controllers/Database/sql/sql_value.cpp
    Controllers/Database/sql/table_info.h
    Controllers/Database/sql/table_info.cpp
    Controllers/Database/sql/table_records.h
    Controllers/Database/sql/table_records.cpp
    Controllers/Database/sql/app_database_tables.h
    Controllers/Database/sql/app_database_tables.cpp
    Controllers/Database/sql/sql_session.h
    Controllers/Database/sql/sql_session.cpp
    Controllers/Database/sql/connection.h
    Controllers/Database/sql/connection.cpp
    Controllers/Database/sql/watch_stream.h
    Controllers/Database/sql/watch_stream.cpp
    Controllers/Database/sql/app_database.h
    Controllers/Database/sql/app_database.cpp
    Controllers/Database/sql/sql_cache.h
    Controllers/Database/sql/sql_cache.cpp
    Controllers/Database/sql/util/chunked_iterable.h
  DEPS kl_core PkgConfig::SQLITE3
)
