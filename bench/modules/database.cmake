kl_add_bench(database SOURCES database_bench.cpp DEPS kl_database)
