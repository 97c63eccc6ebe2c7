# The download of the user's cloud data: the initial download's thirteen requests with their
# progress state, and the ingest that writes the downloaded rows into the local database in
# dependency order with deferral and retry passes.
kl_add_module(sync_down
  SOURCES
    Providers/sync/sync_ingest_result.h
    Providers/sync/sync_ingest_result.cpp
    Providers/sync/sync_ingest_provider.h
    Providers/sync/sync_ingest_provider.cpp
    Providers/sync/initial_download_provider.h
    Providers/sync/initial_download_provider.cpp
  DEPS kl_cloud_payloads kl_cloud kl_repos kl_database kl_model_show kl_model kl_core
)
