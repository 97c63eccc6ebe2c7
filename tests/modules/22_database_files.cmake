kl_add_test(database_files
  SOURCES
    Controllers/Database/sql/db_test_support.h
    Controllers/Database/sql/foreign_file_test.cpp
  DEPS kl_database PkgConfig::SQLITE3)
