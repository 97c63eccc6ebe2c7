# Runs against the local cloud, which the test support library starts; the timeline case opens
# the timeline page and the save the main menu (its port over the upload is the shell's), whose
# QML types register themselves from static initialisers, as in app.so:
# the whole archives first, then the libraries again for what they need of the others.
if(TARGET kl_test_support)
  kl_add_bench(pacing SOURCES pacing_bench.cpp
    DEPS kl_shell kl_sync_up kl_cloud kl_show_playback kl_network kl_artnet kl_repos kl_database
         kl_shell_helpers kl_model_show kl_model kl_core kl_test_support Qt6::Network
         Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2)
  target_link_libraries(bench_pacing PRIVATE
    "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_timeline> $<TARGET_FILE:kl_pages_home>
    $<TARGET_FILE:kl_widgets> "-Wl,--no-whole-archive" kl_pages_timeline kl_pages_home
    kl_widgets)
  add_dependencies(bench_pacing kl_pages_timeline kl_pages_home kl_widgets)
endif()
