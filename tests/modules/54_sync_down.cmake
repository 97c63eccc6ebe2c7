# The cloud payloads, their conversions, the ingest over a real SQLite file and the initial
# download against the local cloud over loopback.
kl_add_test(sync_down
  SOURCES
    Models/Data/cloud/payload_json_test.cpp
    Models/Data/cloud/payload_upload_test.cpp
    Providers/sync/sync_ingest_test.cpp
    Providers/sync/initial_download_test.cpp
  DEPS kl_sync_down kl_cloud_payloads kl_cloud kl_repos kl_database Qt6::Network)
