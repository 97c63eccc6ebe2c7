# Sync up: the outbox upload run (the upload service with one operation per entity kind, the
# server form of local rows, foreign-key recovery), the launch-time remote change check and
# launch sync, the first-run start-up and the recording file sync; their state holders.
kl_add_module(sync_up
  SOURCES
    Controllers/Database/sync/upload_exceptions.h
    Controllers/Database/sync/upload_payloads.h
    Controllers/Database/sync/upload_payloads.cpp
    Controllers/Database/sync/mutation_upload_service.h
    Controllers/Database/sync/mutation_upload_service.cpp
    Controllers/Database/sync/fk_violation_handler.h
    Controllers/Database/sync/fk_violation_handler.cpp
    Controllers/Database/sync/remote_check_local_adapter.h
    Controllers/Database/sync/remote_check_local_adapter.cpp
    Controllers/Database/sync/remote_change_check_service.cpp
    Providers/sync/mutation_upload_provider.h
    Providers/sync/mutation_upload_provider.cpp
    Providers/sync/initial_download_runner.h
    Providers/sync/launch_sync_provider.h
    Providers/sync/launch_sync_provider.cpp
    Providers/sync/app_startup_provider.h
    Providers/sync/app_startup_provider.cpp
    Controllers/Firebase/playback_file_transfer.h
    Controllers/Firebase/playback_file_transfer.cpp
    Providers/sync/playback_file_sync_provider.h
    Providers/sync/playback_file_sync_provider.cpp
  DEPS kl_sync_down kl_cloud kl_repos kl_shell_state kl_core
)
