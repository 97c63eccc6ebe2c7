# The node log card offscreen, grabbed to PNG and clicked with the mouse.
kl_add_test(pages_devices
  SOURCES
    Pages/Devices/node_log_card_test.cpp
  DEPS kl_pages_devices kl_node_log kl_bluetooth kl_network kl_widgets kl_core Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Test)
