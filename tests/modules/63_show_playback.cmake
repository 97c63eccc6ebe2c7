kl_add_test(show_playback
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Controllers/ShowPlayback/show_buffer_cache_test.cpp
    Controllers/ShowPlayback/show_player_service_test.cpp
    Providers/views/show_playback_output_test.cpp
    Providers/views/queue_show_player_test.cpp
    Models/Data/model_show_fixtures.h
    Controllers/Timeline/timeline_playback_service_test.cpp
  DEPS kl_show_playback kl_show_editing kl_show_bake kl_network kl_artnet kl_midi kl_repos
       kl_database kl_model_show kl_model kl_shell_helpers PkgConfig::SQLITE3 Qt6::Test Qt6::Network)
