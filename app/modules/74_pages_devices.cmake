# Node cards: the remote log card of the maker's wireless nodes (its state and its QML).
kl_add_module(pages_devices
  SOURCES
    Pages/Devices/node_log_card.h
    Pages/Devices/node_log_card.cpp
  DEPS kl_node_log kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_devices "pages_devices_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Devices/NodeLogCard.qml
)
