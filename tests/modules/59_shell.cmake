kl_add_test(shell
  SOURCES
    Controllers/Helpers/app_shutdown_hooks_test.cpp
    Controllers/Helpers/app_navigator_test.cpp
    Controllers/Helpers/swipe_back_gesture_test.cpp
    Pages/Root/kelvora_root_test.cpp
    Pages/Root/kelvora_app_test.cpp
    Pages/Root/store_helper_hooks_test.cpp
    Pages/Welcome/welcome_page_test.cpp
    Pages/Welcome/welcome_gradient_test.cpp
  DEPS kl_shell Qt6::Quick Qt6::Test)
# The application's QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_shell PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_auth> $<TARGET_FILE:kl_pages_home> "-Wl,--no-whole-archive" kl_pages_auth)
add_dependencies(test_shell kl_widgets kl_shell_helpers kl_pages_auth kl_pages_home)
