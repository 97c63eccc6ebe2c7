# The sync and upload status pages (routes "sync-status" and "upload-status", also the admin
# page's "Sync" and "Upload" tabs): their states over the shared download and upload, the
# QML, and the route files.
kl_add_module(pages_status
  SOURCES
    Pages/Settings/sync_status_page.h
    Pages/Settings/sync_status_page.cpp
    Pages/Settings/upload_status_page.h
    Pages/Settings/upload_status_page.cpp
    Pages/Settings/status_pages_registration.cpp
  DEPS kl_shell kl_sync_up kl_sync_down kl_cloud_payloads kl_cloud kl_repos kl_database
       kl_widgets kl_shell_helpers kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_status "pages_status_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Settings/SyncStatusPage.qml
    Pages/Settings/SyncStatusRoute.qml
    Pages/Settings/UploadStatusPage.qml
    Pages/Settings/UploadStatusRoute.qml
    Pages/Settings/StatusIcon.qml
    Pages/Settings/StatusSection.qml
)
