kl_add_bench(list_pages SOURCES list_pages_bench.cpp
  DEPS Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Test)
# The poll replies of the device list's nodes are built as the tests build them.
target_include_directories(bench_list_pages PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The pages' QML types register themselves from static initialisers, as in app.so: the whole
# archives first, then the libraries again for what they need of the others.
target_link_libraries(bench_list_pages PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_patch> $<TARGET_FILE:kl_pages_show_queues>
  $<TARGET_FILE:kl_pages_timeline> $<TARGET_FILE:kl_pages_home> $<TARGET_FILE:kl_widgets>
  $<TARGET_FILE:kl_shell_helpers> $<TARGET_FILE:kl_pages_devices>
  $<TARGET_FILE:kl_pages_node_cards> $<TARGET_FILE:kl_pages_rdm_cards>
  $<TARGET_FILE:kl_pages_device_list> $<TARGET_FILE:kl_pages_queue_playback>
  $<TARGET_FILE:kl_pages_panel_editing>
  $<TARGET_FILE:kl_play_surface> "-Wl,--no-whole-archive"
  kl_pages_patch kl_pages_device_list kl_pages_queue_playback kl_pages_panel_editing)
add_dependencies(bench_list_pages kl_pages_patch kl_pages_show_queues kl_pages_timeline
  kl_pages_home kl_widgets kl_shell_helpers kl_pages_devices kl_pages_node_cards
  kl_pages_rdm_cards kl_pages_device_list kl_pages_queue_playback kl_play_surface
  kl_pages_panel_editing)
