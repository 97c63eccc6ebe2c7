# The device list ("configuration") with its node tiles, Bluetooth rows, firmware updates and
# RDM devices; the node configuration page ("device-configuration") and the universe routing
# page ("universe-routing"), the RDM tools page ("rdm-tools").
kl_add_module(pages_device_list
  SOURCES
    Pages/Devices/device_list_page.h
    Pages/Devices/device_list_page.cpp
    Pages/Devices/device_pages.h
    Pages/Devices/device_pages.cpp
    Pages/Devices/rdm_device_page.h
    Pages/Devices/rdm_device_page.cpp
    Pages/Devices/rdm_tools_page.h
    Pages/Devices/rdm_tools_page.cpp
    Pages/Devices/device_pages_registration.cpp
  DEPS kl_pages_node_cards kl_pages_rdm_cards kl_pages_home kl_firmware kl_bluetooth kl_rdm_network kl_network kl_artnet kl_widgets kl_shell_helpers
       kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_device_list "pages_device_list_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Devices/BatteryGlyph.qml
    Pages/Devices/DeviceDialog.qml
    Pages/Devices/PendingIndicator.qml
    Pages/Devices/SignalBars.qml
    Pages/Devices/DeviceListPage.qml
    Pages/Devices/DeviceListRoute.qml
    Pages/Devices/DeviceConfigPage.qml
    Pages/Devices/DeviceConfigRoute.qml
    Pages/Devices/UniverseRoutingPage.qml
    Pages/Devices/UniverseRoutingRoute.qml
    Pages/Devices/RdmToolsPage.qml
    Pages/Devices/RdmDevicePage.qml
    Pages/Devices/RdmToolsRoute.qml
)
