kl_add_test(core
  SOURCES
    Controllers/Helpers/atomic_file_test.cpp
    Controllers/Helpers/clock_test.cpp
    Controllers/Helpers/cpu_count_test.cpp
    Controllers/Helpers/future_guard_test.cpp
    Controllers/Helpers/logs_test.cpp
    Controllers/Helpers/memory_trim_test.cpp
    Controllers/Helpers/preferences_test.cpp
    Providers/core/state_container_test.cpp
  DEPS kl_core)
