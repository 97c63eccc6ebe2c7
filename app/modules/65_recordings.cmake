# Node recordings: the recording and its ".opf" file format (bounded reader, atomic writer,
# file-name checks), the recorder of the old keypad console's DMX, the local ArtDmx player,
# the upload into the legacy node and the remote control of the node's own show player.
kl_add_module(recordings
  SOURCES
    Models/Data/zazezevu_playback_recording.h
    Models/Data/zazezevu_playback_recording.cpp
    Controllers/PlaybackFile/playback_file_recording_service.h
    Controllers/PlaybackFile/playback_file_recording_service.cpp
    Controllers/PlaybackFile/playback_file_playback_service.h
    Controllers/PlaybackFile/playback_file_playback_service.cpp
    Controllers/PlaybackFile/playback_file_upload.h
    Controllers/PlaybackFile/playback_file_upload.cpp
    Controllers/PlaybackFile/show_player_card.h
    Controllers/PlaybackFile/show_player_card.cpp
  DEPS kl_firmware kl_network kl_artnet kl_model kl_shell_state kl_core Qt6::Core Qt6::Network
)
