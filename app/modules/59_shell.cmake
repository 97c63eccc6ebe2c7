# The application shell: entry and exit, root object, navigator, start page.
kl_add_module(shell
  SOURCES
    Controllers/Helpers/swipe_back_gesture.h
    Controllers/Helpers/swipe_back_gesture.cpp
    Providers/core/shell_providers.h
    Providers/core/shell_providers.cpp
    Pages/Root/kelvora_root.h
    Pages/Root/kelvora_root.cpp
    Pages/Root/kelvora_app.h
    Pages/Root/kelvora_app.cpp
    Pages/Root/sync_ports.h
    Pages/Root/sync_ports.cpp
    Pages/Root/store_helper_hooks.h
    Pages/Root/store_helper_hooks.cpp
    Pages/Welcome/welcome_page.h
    Pages/Welcome/welcome_page.cpp
    Pages/Welcome/diagonal_gradient.h
    Pages/Welcome/diagonal_gradient.cpp
  DEPS kl_legacy_store kl_pages_home kl_bluetooth kl_firmware kl_node_log kl_sync_up kl_cloud kl_core kl_shell_helpers kl_database kl_network kl_midi kl_timecode kl_artnet kl_model_show kl_model kl_widgets klengine Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2
)
qt_add_resources(kl_shell "shell_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Root/KelvoraRoot.qml
    Pages/Root/ErrorPage.qml
    Pages/Root/MenuButtonAnimation.qml
    Pages/Welcome/WelcomePage.qml
    Pages/Welcome/WelcomeLogo.qml
    assets/lottie/full_logo_with_orvan_blue.json
    assets/lottie/menu_button.json
)
# The install layout keeps the asset folder beside app.so as well.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/assets DESTINATION ${KELVORA_DATA_DIR})
