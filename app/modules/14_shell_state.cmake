# The application's state that engines below the pages share with the shell, with no UI: the
# toast queue, the connection status (its QML singleton is registered by shell_helpers), the
# store helpers, the legacy node state and what the migration modal reads of the migration.
kl_add_module(shell_state
  SOURCES
    Controllers/Helpers/toast.h
    Controllers/Helpers/toast.cpp
    Controllers/Helpers/connection_status.h
    Controllers/Helpers/connection_status.cpp
    Controllers/Helpers/store_helpers.h
    Controllers/Helpers/store_helpers.cpp
    Controllers/Helpers/legacy_node_state.h
    Controllers/Helpers/legacy_node_state.cpp
    Controllers/Helpers/migration_modal_source.h
  DEPS kl_core Qt6::Gui Qt6::Network
)
