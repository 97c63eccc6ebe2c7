# The node configuration cards against a fake node on loopback, and offscreen.
list(APPEND KL_LOOPBACK_SUITES pages_node_cards)
kl_add_test(pages_node_cards
  SOURCES
    Pages/Devices/Node_Cards/fake_node_rig.h
    Pages/Devices/Node_Cards/node_cards_test.cpp
    Pages/Devices/Node_Cards/node_cards_page_test.cpp
    Pages/Devices/Node_Cards/legacy_node_cards_test.cpp
    Pages/Devices/Node_Cards/ez_animation_player_test.cpp
    Pages/Devices/Node_Cards/device_monitor_page_test.cpp
  DEPS kl_pages_node_cards kl_firmware kl_pages_devices kl_node_log kl_bluetooth kl_network kl_widgets
       kl_artnet kl_model kl_core Qt6::Network Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Test)
