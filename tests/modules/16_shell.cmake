kl_add_test(shell
  SOURCES
    Controllers/Helpers/app_shutdown_hooks_test.cpp
    Controllers/Helpers/app_navigator_test.cpp
    Controllers/Helpers/swipe_back_gesture_test.cpp
    Pages/Root/kelvora_root_test.cpp
    Pages/Root/kelvora_app_test.cpp
    Pages/Welcome/welcome_page_test.cpp
  DEPS kl_shell Qt6::Quick)
