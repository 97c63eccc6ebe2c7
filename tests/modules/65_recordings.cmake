# Node recordings: the file format with hostile files and the atomic save; then recording
# from the old keypad console, playback as ArtDmx, the upload into a scripted legacy node and
# the show player cards, on loopback nodes and virtual time.
kl_add_test(recordings_format
  SOURCES
    Models/Data/zazezevu_playback_recording_test.cpp
  DEPS kl_recordings)

list(APPEND KL_LOOPBACK_SUITES recordings_loopback)
kl_add_test(recordings_loopback
  SOURCES
    Controllers/PlaybackFile/recording_playback_test.cpp
    Controllers/PlaybackFile/recording_upload_test.cpp
  DEPS kl_recordings kl_live_control kl_repos PkgConfig::SQLITE3)
