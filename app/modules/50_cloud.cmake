# The cloud account: the message channels to the host's cloud plugins, the deployment
# settings, the account controller, the signed-in user's id, the GraphQL client that follows
# the user, the least of the legacy data layer that the sign-in needs, and the sync types
# shared by the upload, the download and the remote check.
kl_add_module(cloud
  SOURCES
    Controllers/Helpers/platform_channels.h
    Controllers/Helpers/platform_channels.cpp
    Controllers/Helpers/cloud_options.h
    Controllers/Helpers/cloud_options.cpp
    Controllers/Firebase/firebase_platform.h
    Controllers/Firebase/firebase_platform.cpp
    Controllers/Firebase/firebase_controller.h
    Controllers/Firebase/firebase_controller.cpp
    Controllers/Network/graphql_client_service.h
    Controllers/Network/graphql_client_service.cpp
    Controllers/Network/keep_alive_http.h
    Controllers/Network/keep_alive_http.cpp
    Controllers/Database/legacy/database_controller.h
    Controllers/Database/legacy/database_controller.cpp
    Controllers/Database/legacy/legacy_graphql_link.h
    Controllers/Database/legacy/legacy_graphql_link.cpp
    Controllers/Database/sync/client_uuid.h
    Controllers/Database/sync/client_uuid.cpp
    Controllers/Database/sync/exceptions.h
    Controllers/Database/sync/remote_change_check_service.h
    Controllers/Database/sync/mutation_type_names.cpp
    Controllers/Database/sync/sync_json_diff.h
    Controllers/Database/sync/sync_json_diff.cpp
    Providers/auth_provider.h
    Providers/auth_provider.cpp
    Providers/graphql_client_provider.h
    Providers/graphql_client_provider.cpp
  DEPS kl_core kl_shell_state kl_model kl_repos klengine Qt6::Network
)
