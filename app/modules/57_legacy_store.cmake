# The older key-value box store and the one-time move out of it: the box file format with
# its bounded reader and our own writer, the record layouts, the import into the local
# database with the replay rows of pending offline edits, and the migration state holder
# that the migration modal follows; the show tree's, presets' and panels' record conversions;
# the online side (fixture, group, show, preset, show-queue, queue-panel and recording
# operations and save paths, the replay of pending edits on a working copy of the files before
# any import).
kl_add_module(legacy_store
  SOURCES
    Controllers/Database/legacy/box_format.h
    Controllers/Database/legacy/box_format.cpp
    Controllers/Database/legacy/box_store.h
    Controllers/Database/legacy/box_store.cpp
    Controllers/Database/legacy/legacy_record_access.h
    Controllers/Database/legacy/legacy_records.h
    Controllers/Database/legacy/cache_controller.h
    Controllers/Database/legacy/cache_controller.cpp
    Controllers/Database/legacy/legacy_records.cpp
    Controllers/Database/legacy/legacy_import.h
    Controllers/Database/legacy/legacy_import.cpp
    Controllers/Database/legacy/legacy_online_steps.h
    Controllers/Database/legacy/legacy_online_steps.cpp
    Controllers/Database/legacy/legacy_online.h
    Controllers/Database/legacy/legacy_online.cpp
    Controllers/Database/legacy/legacy_online_fields.h
    Controllers/Database/legacy/legacy_online_cache.cpp
    Controllers/Database/legacy/legacy_online_deletes.cpp
    Controllers/Database/legacy/legacy_show_records.h
    Controllers/Database/legacy/legacy_show_records.cpp
    Controllers/Database/legacy/legacy_show_online.h
    Controllers/Database/legacy/legacy_show_online.cpp
    Controllers/Database/legacy/legacy_panel_records.h
    Controllers/Database/legacy/legacy_panel_records.cpp
    Controllers/Database/legacy/legacy_panel_online.h
    Controllers/Database/legacy/legacy_panel_online.cpp
    Controllers/Database/legacy/legacy_replay.h
    Controllers/Database/legacy/legacy_replay.cpp
    Providers/legacy/migration_provider.h
    Providers/legacy/migration_provider.cpp
  DEPS kl_cloud kl_repos kl_database kl_shell_state kl_model_show kl_model kl_core
)
