# The node recording pages: "Your Recordings" with its player bar and upload (route
# "playback-file-list"), the record page over the old keypad console ("create-playback-file"),
# a recording's details ("playback-file-details"), and the legacy node's recordings and show
# player cards on a route of their own ("dravo-recording-cards").
kl_add_module(pages_recordings
  SOURCES
    Pages/Playback_Files/playback_file_pages.h
    Pages/Playback_Files/playback_file_pages.cpp
    Pages/Playback_Files/recording_page_stores.h
    Pages/Playback_Files/recording_page_stores.cpp
    Pages/Playback_Files/recording_pages_registration.cpp
  DEPS kl_pages_device_list kl_recordings kl_show_providers kl_live_control kl_pages_home kl_sync_up kl_cloud
       kl_firmware kl_network kl_repos kl_widgets kl_shell_helpers kl_core Qt6::Gui Qt6::Qml
       Qt6::Quick
)
qt_add_resources(kl_pages_recordings "pages_recordings_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Playback_Files/qmldir
    Pages/Playback_Files/RecordingStyle.qml
    Pages/Playback_Files/RecordingHeader.qml
    Pages/Playback_Files/RecordingCard.qml
    Pages/Playback_Files/RecordingConfirm.qml
    Pages/Playback_Files/RecordingDeviceBar.qml
    Pages/Playback_Files/PlaybackFileSaveToDeviceButton.qml
    Pages/Playback_Files/PlaybackFileUploadDialog.qml
    Pages/Playback_Files/PlaybackFileBottomPlayer.qml
    Pages/Playback_Files/PlaybackFileListPage.qml
    Pages/Playback_Files/PlaybackFileListRoute.qml
    Pages/Playback_Files/RecordNewPlaybackFilePage.qml
    Pages/Playback_Files/RecordNewPlaybackFileRoute.qml
    Pages/Playback_Files/PlaybackFileDetailsPage.qml
    Pages/Playback_Files/PlaybackFileDetailsRoute.qml
    Pages/Playback_Files/DravoRecordingsCard.qml
    Pages/Playback_Files/NodeRecordingsCard.qml
    Pages/Playback_Files/ShowPlayerCard.qml
    Pages/Playback_Files/BroadcastShowPlayerCard.qml
    Pages/Playback_Files/DravoRecordingCardsPage.qml
    Pages/Playback_Files/DravoRecordingCardsRoute.qml
)
