# The older box store: its file format, the migration into the local database, and a child
# process that the kill test runs and kills at every step.
add_executable(legacy_migration_child Controllers/Database/legacy/migration_child.cpp)
target_link_libraries(legacy_migration_child PRIVATE kl_legacy_store kl_repos Qt6::Core)
kl_add_test(legacy_store
  SOURCES
    Controllers/Database/legacy/legacy_set.h
    Controllers/Database/legacy/box_format_test.cpp
    Controllers/Database/legacy/legacy_migration_test.cpp
    Controllers/Database/legacy/migration_kill_test.cpp
    Controllers/Database/legacy/show_records_test.cpp
    Controllers/Database/legacy/panel_records_test.cpp
    Controllers/Database/legacy/cache_controller_test.cpp
  DEPS kl_legacy_store kl_widgets kl_repos kl_database kl_model kl_model_show PkgConfig::SQLITE3
       Qt6::Test)
target_compile_definitions(test_legacy_store PRIVATE
  KL_MIGRATION_CHILD="$<TARGET_FILE:legacy_migration_child>")
add_dependencies(test_legacy_store legacy_migration_child)
# The online side against the local cloud: the client's error link, the fixture and group
# save paths, the replay of pending edits and the online migration run.
kl_add_test(legacy_online
  SOURCES Controllers/Database/legacy/legacy_online_test.cpp
  DEPS kl_legacy_store kl_cloud kl_repos kl_database kl_model kl_model_show Qt6::Network)
