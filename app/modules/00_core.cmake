# Core of the application: clock and scheduler, guarded zone, logger, state container,
# finished futures.
kl_add_module(core
  SOURCES
    Controllers/BLoC/value_blocs.h
    Controllers/Helpers/app_shutdown_hooks.cpp
    Controllers/Helpers/atomic_file.h
    Controllers/Helpers/atomic_file.cpp
    Controllers/Helpers/clock.cpp
    Controllers/Helpers/cloud_url.h
    Controllers/Helpers/cloud_url.cpp
    Controllers/Helpers/cpu_count.h
    Controllers/Helpers/cpu_count.cpp
    Controllers/Helpers/future_guard.h
    Controllers/Helpers/future_guard.cpp
    Controllers/Helpers/future_helpers.h
    Controllers/Helpers/guarded_zone.cpp
    Controllers/Helpers/logs.cpp
    Controllers/Helpers/memory_trim.h
    Controllers/Helpers/memory_trim.cpp
    Controllers/Helpers/user_error.h
    Controllers/Helpers/user_error.cpp
    Controllers/Helpers/qml_registry.cpp
    Controllers/Helpers/preferences.cpp
    Providers/core/state_container.h
    Providers/core/state_container.cpp
  DEPS klshared
)
