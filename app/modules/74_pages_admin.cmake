# The admin page ("drift-debug": overview, browse, outbox, read-only SQL, firmware, engine and
# Bluetooth routes tabs, export and wipe), its access check by the account's claims, and the
# icon test page ("icon-test"); their state holders and QML.
option(KELVORA_DEVELOPER_BUILD "Open the admin page without an admin or developer claim" OFF)
kl_add_module(pages_admin
  SOURCES
    Controllers/Database/sql/read_only_query.h
    Controllers/Database/sql/read_only_query.cpp
    Pages/Settings/admin_access.h
    Pages/Settings/admin_access.cpp
    Pages/Settings/admin_data.h
    Pages/Settings/admin_data.cpp
    Pages/Settings/drift_debug_page.h
    Pages/Settings/drift_debug_page.cpp
    Pages/Settings/admin_node_tabs.h
    Pages/Settings/admin_node_tabs.cpp
    Pages/Settings/admin_registration.cpp
  DEPS kl_cloud kl_repos kl_database kl_node_log kl_bluetooth kl_network kl_artnet kl_widgets
       kl_shell_helpers kl_model kl_core PkgConfig::SQLITE3 Qt6::Gui Qt6::Qml Qt6::Quick
)
if(KELVORA_DEVELOPER_BUILD)
  target_compile_definitions(kl_pages_admin PRIVATE KL_DEVELOPER_BUILD)
endif()
qt_add_resources(kl_pages_admin "pages_admin_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Settings/DriftDebugPage.qml
    Pages/Settings/AdminLines.qml
    Pages/Settings/AdminBrowseTab.qml
    Pages/Settings/AdminMutationsTab.qml
    Pages/Settings/AdminSqlTab.qml
    Pages/Settings/IconTestPage.qml
)
