# The device list, node configuration and universe routing pages offscreen against fake nodes
# on loopback.
list(APPEND KL_LOOPBACK_SUITES pages_device_list)
kl_add_test(pages_device_list
  SOURCES
    Pages/Devices/device_pages_test.cpp
    Pages/Devices/rdm_tools_test.cpp
  DEPS Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Test)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_device_list PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_devices> $<TARGET_FILE:kl_pages_node_cards>
  $<TARGET_FILE:kl_pages_rdm_cards> $<TARGET_FILE:kl_pages_home>
  $<TARGET_FILE:kl_pages_device_list> "-Wl,--no-whole-archive"
  kl_pages_device_list)
add_dependencies(test_pages_device_list kl_widgets kl_shell_helpers kl_pages_devices
  kl_pages_node_cards kl_pages_rdm_cards kl_pages_home
  kl_pages_device_list)
