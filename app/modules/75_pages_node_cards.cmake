# Node configuration cards: the card frame's state, every node card's state and QML, their
# dialogs and the registry that gives the node configuration page the cards of a tab.
kl_add_module(pages_node_cards
  SOURCES
    Pages/Devices/Node_Cards/node_card_registry.h
    Pages/Devices/Node_Cards/node_card_registry.cpp
    Pages/Devices/Node_Cards/node_card.h
    Pages/Devices/Node_Cards/node_card.cpp
    Pages/Devices/Node_Cards/node_card_dialogs.h
    Pages/Devices/Node_Cards/port_cards.h
    Pages/Devices/Node_Cards/port_cards.cpp
    Pages/Devices/Node_Cards/node_identity_cards.h
    Pages/Devices/Node_Cards/node_identity_cards.cpp
    Pages/Devices/Node_Cards/ip_cards.h
    Pages/Devices/Node_Cards/ip_cards.cpp
    Pages/Devices/Node_Cards/legacy_node_commands.h
    Pages/Devices/Node_Cards/legacy_node_commands.cpp
    Pages/Devices/Node_Cards/wifi_cards.h
    Pages/Devices/Node_Cards/wifi_cards.cpp
    Pages/Devices/Node_Cards/dravo_admin_card.h
    Pages/Devices/Node_Cards/dravo_admin_card.cpp
    Pages/Devices/Node_Cards/halvex_setup_cards.h
    Pages/Devices/Node_Cards/halvex_setup_cards.cpp
    Pages/Devices/Node_Cards/ez_animation_player.h
    Pages/Devices/Node_Cards/ez_animation_player.cpp
    Pages/Devices/Node_Cards/recording_controls_card.h
    Pages/Devices/Node_Cards/recording_controls_card.cpp
    Pages/Devices/Node_Cards/ble_admin_card.h
    Pages/Devices/Node_Cards/ble_admin_card.cpp
    Pages/Devices/Node_Cards/device_monitor_page.h
    Pages/Devices/Node_Cards/device_monitor_page.cpp
    Pages/Devices/Node_Cards/quindle_cards.h
    Pages/Devices/Node_Cards/quindle_cards.cpp
    Pages/Devices/Node_Cards/ble_link_cards.h
    Pages/Devices/Node_Cards/ble_link_cards.cpp
    Pages/Devices/Node_Cards/halvex_mode_cards.h
    Pages/Devices/Node_Cards/halvex_mode_cards.cpp
    Pages/Devices/Node_Cards/node_card_pages.h
    Pages/Devices/Node_Cards/node_card_pages.cpp
  DEPS kl_pages_devices kl_firmware kl_widgets kl_node_log kl_bluetooth kl_network kl_artnet kl_model kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_node_cards "pages_node_cards_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Devices/Node_Cards/ConfigurationCard.qml
    Pages/Devices/Node_Cards/ConfigurationPage.qml
    Pages/Devices/Node_Cards/PortHeading.qml
    Pages/Devices/Node_Cards/DeviceMonitorPage.qml
    Pages/Devices/Node_Cards/DeviceMonitorRoute.qml
    Pages/Devices/Node_Cards/TransferCard.qml
    Pages/Devices/Node_Cards/EzAnimationRoute.qml
    Pages/Devices/Node_Cards/EzAnimationPlayerPage.qml
)
