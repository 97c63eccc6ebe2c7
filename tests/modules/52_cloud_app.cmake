list(APPEND KL_LOOPBACK_SUITES cloud_app)
# The application's cloud account, GraphQL client and sign-in page, against the local cloud
# through the host's real cloud plugins.
kl_add_test(cloud_app
  SOURCES
    Controllers/Firebase/cloud_fixture.h
    Controllers/Firebase/cloud_account_test.cpp
    Controllers/Firebase/cloud_address_rule_test.cpp
    Controllers/Network/keep_alive_http_test.cpp
    Pages/Authorization/authorization_page_test.cpp
    Pages/Welcome/welcome_page_cloud_test.cpp
  DEPS kl_shell kl_cloud kl_firmware kl_host_plugins Qt6::Quick)
target_include_directories(test_cloud_app PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
target_link_libraries(test_cloud_app PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_auth> "-Wl,--no-whole-archive" kl_pages_auth)
add_dependencies(test_cloud_app kl_widgets kl_shell_helpers kl_pages_auth)
