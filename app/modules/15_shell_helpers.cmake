# Shared helpers of the application shell (over shell_state: toast, online flag, store
# helpers): page tracking, text helpers, the themes, the QML singleton of the connection status, and the lock-out of the playback pages (its state, its two dialogs'
# forms and the QML shell, overlay and dialogs the playback pages wrap themselves in).
kl_add_module(shell_helpers
  SOURCES
    Controllers/Helpers/animated_list_model.h
    Controllers/Helpers/animated_list_model.cpp
    Controllers/Helpers/keyed_list_model.h
    Controllers/Helpers/keyed_list_model.cpp
    Controllers/Helpers/app_helpers.h
    Controllers/Helpers/app_helpers.cpp
    Controllers/Helpers/keyboard_focus.h
    Controllers/Helpers/keyboard_focus.cpp
    Controllers/Helpers/connection_status_qml.cpp
    Controllers/Helpers/app_navigator.h
    Controllers/Helpers/app_navigator.cpp
    Controllers/Helpers/page_tracker.h
    Controllers/Helpers/route_info.h
    Controllers/Helpers/page_tracker.cpp
    Controllers/Helpers/page_container.h
    Controllers/Helpers/page_container.cpp
    Controllers/Helpers/text_helpers.h
    Controllers/Helpers/text_helpers.cpp
    Models/Configuration/themes.h
    Models/Configuration/themes.cpp
    Controllers/ShowPlayback/playback_lockout.h
    Controllers/ShowPlayback/playback_lockout.cpp
    Controllers/ShowPlayback/lockout_forms.h
    Controllers/ShowPlayback/lockout_forms.cpp
  DEPS kl_shell_state kl_core Qt6::Gui Qt6::Network Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_shell_helpers "shell_helpers_qml"
  PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Common/LoadingBar.qml
    Pages/Common/ToastHost.qml
    Pages/Common/LockoutShell.qml
    Pages/Common/LockoutOverlay.qml
    Pages/Common/LockoutSetupDialog.qml
    Pages/Common/LockoutUnlockDialog.qml
    Pages/Common/LockoutCodeField.qml
    Pages/Common/LockoutLockIcon.qml
)
