# The cloud payload records: one server row of each table as it travels over the GraphQL API
# (reader with the table's defaults, writer in the table's key order), and their conversion
# to the local snapshot records with server ids translated to local ids and back (the upload
# direction awaits its id mappers, hence the coroutines over QFuture here).
kl_add_module(cloud_payloads
  SOURCES
    Models/Data/cloud/awaitable.h
    Models/Data/cloud/payload_support.h
    Models/Data/cloud/payload_support.cpp
    Models/Data/cloud/brand_payload.h
    Models/Data/cloud/brand_payload.cpp
    Models/Data/cloud/effect_payload.h
    Models/Data/cloud/effect_payload.cpp
    Models/Data/cloud/effect_preset_payload.h
    Models/Data/cloud/effect_preset_payload.cpp
    Models/Data/cloud/effects_panel_item_payload.h
    Models/Data/cloud/effects_panel_item_payload.cpp
    Models/Data/cloud/effects_panel_payload.h
    Models/Data/cloud/effects_panel_payload.cpp
    Models/Data/cloud/effects_panel_show_payload.h
    Models/Data/cloud/effects_panel_show_payload.cpp
    Models/Data/cloud/fixture_group_payload.h
    Models/Data/cloud/fixture_group_payload.cpp
    Models/Data/cloud/fixture_payload.h
    Models/Data/cloud/fixture_payload.cpp
    Models/Data/cloud/fixture_profile_payload.h
    Models/Data/cloud/fixture_profile_payload.cpp
    Models/Data/cloud/panel_item_preset_payload.h
    Models/Data/cloud/panel_item_preset_payload.cpp
    Models/Data/cloud/patch_payload.h
    Models/Data/cloud/patch_payload.cpp
    Models/Data/cloud/playback_file_payload.h
    Models/Data/cloud/playback_file_payload.cpp
    Models/Data/cloud/queue_playback_panel_item_payload.h
    Models/Data/cloud/queue_playback_panel_item_payload.cpp
    Models/Data/cloud/queue_playback_panel_payload.h
    Models/Data/cloud/queue_playback_panel_payload.cpp
    Models/Data/cloud/show_payload.h
    Models/Data/cloud/show_payload.cpp
    Models/Data/cloud/timeline_frame_payload.h
    Models/Data/cloud/timeline_frame_payload.cpp
    Models/Data/cloud/timeline_row_payload.h
    Models/Data/cloud/timeline_row_payload.cpp
  DEPS kl_cloud kl_repos kl_model_show kl_model kl_core
)
