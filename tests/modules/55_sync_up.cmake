# The upload run, the remote change check, the launch sync, the first-run start-up and the
# recording sync, against the local cloud over loopback.
kl_add_test(sync_up
  SOURCES
    Controllers/Database/sync/sync_test_support.h
    Controllers/Database/sync/mutation_upload_test.cpp
    Controllers/Database/sync/remote_check_test.cpp
    Providers/sync/app_startup_test.cpp
    Providers/sync/two_devices_test.cpp
  DEPS kl_sync_up kl_sync_down kl_cloud kl_repos kl_database PkgConfig::SQLITE3 Qt6::Network Qt6::Test)
# The recording sync through the host's real file storage plugin.
kl_add_test(sync_files
  SOURCES
    Providers/sync/playback_file_sync_test.cpp
  DEPS kl_sync_up kl_cloud kl_repos kl_database kl_host_plugins PkgConfig::SQLITE3 Qt6::Network)
target_include_directories(test_sync_files PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
