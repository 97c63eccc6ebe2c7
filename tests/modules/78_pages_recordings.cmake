# The recording pages offscreen over the real database and output path on loopback, with the
# old keypad console the record page shows while recording.
list(APPEND KL_LOOPBACK_SUITES pages_recordings)
kl_add_test(pages_recordings
  SOURCES
    Pages/Playback_Files/recording_pages_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_recordings PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_home> $<TARGET_FILE:kl_pages_devices> $<TARGET_FILE:kl_pages_node_cards>
  $<TARGET_FILE:kl_pages_rdm_cards> $<TARGET_FILE:kl_pages_device_list>
  $<TARGET_FILE:kl_pages_recordings> $<TARGET_FILE:kl_pages_live> "-Wl,--no-whole-archive"
  kl_pages_recordings kl_pages_live)
add_dependencies(test_pages_recordings kl_widgets kl_shell_helpers kl_pages_home kl_pages_devices
  kl_pages_node_cards kl_pages_rdm_cards kl_pages_device_list kl_pages_recordings kl_pages_live)
