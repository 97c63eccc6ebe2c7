# Show editing: the show data helpers, show hydration from the store, effect persistence, the
# serial persistence queue and the timeline editor state over the repositories.
kl_add_module(show_editing
  SOURCES
    Controllers/Helpers/show_store.h
    Controllers/Helpers/show_store.cpp
    Controllers/Helpers/show_data_helpers.h
    Controllers/Helpers/show_data_helpers.cpp
    Controllers/Helpers/show_hydration_helpers.h
    Controllers/Helpers/show_hydration_helpers.cpp
    Controllers/Helpers/effect_persistence.h
    Controllers/Helpers/effect_persistence.cpp
    Providers/views/persist_queue.h
    Providers/views/persist_queue.cpp
    Providers/views/timeline_editor.h
    Providers/views/timeline_editor.cpp
    Providers/views/show_queue_editor.h
    Providers/views/show_queue_editor.cpp
    Providers/views/show_editing_qml.cpp
  DEPS kl_repos kl_database kl_model_show kl_model kl_core Qt6::Core Qt6::Qml
)
