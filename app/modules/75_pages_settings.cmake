# The user settings page (route "user-settings"): account with log out and deletion, engine
# and display options, timecode and MIDI control, the home page's cards, clear-and-resync,
# and the Bluetooth MIDI pairing sheet.
kl_add_module(pages_settings
  SOURCES
    Pages/Settings/user_settings.h
    Pages/Settings/user_settings_parts.h
    Pages/Settings/user_settings.cpp
    Pages/Settings/user_settings_timecode_midi.cpp
    Pages/Settings/user_settings_home_sync.cpp
    Pages/Settings/user_settings_services.cpp
    Pages/Settings/midi_ble_pairing_sheet.h
    Pages/Settings/midi_ble_pairing_sheet.cpp
    Pages/Settings/settings_registration.cpp
  DEPS kl_shell kl_pages_admin kl_pages_home kl_sync_up kl_sync_down kl_cloud kl_timecode kl_midi kl_bluetooth
       kl_network kl_artnet kl_widgets kl_repos kl_database kl_shell_helpers kl_model kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_settings "pages_settings_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Settings/UserSettingsRoute.qml
    Pages/Settings/UserSettingsPage.qml
    Pages/Settings/SettingsCard.qml
    Pages/Settings/SettingRow.qml
    Pages/Settings/CheckRow.qml
    Pages/Settings/MidiBlePairingSheet.qml
)
