# The shell's pages: their state holders with fakes, the main menu and help, feedback and the
# product catalogue on the local cloud, and every page grabbed offscreen at two sizes.
kl_add_test(pages_home
  SOURCES
    Pages/Home/home_texts_test.cpp
    Pages/Home/home_page_test.cpp
    Pages/Menu/main_menu_test.cpp
    Controllers/Helpers/help_controller_test.cpp
    Pages/Help/faq_content_test.cpp
    Pages/Home/home_pages_grab_test.cpp
    Pages/Home/home_cloud_test.cpp
    Controllers/Firebase/cloud_fixture.h
    Views/qml_test_support.h
  DEPS kl_cloud kl_host_plugins Qt6::Quick Qt6::Qml Qt6::QuickControls2 Qt6::Test)
target_include_directories(test_pages_home PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
# The QML types and resources register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_home PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_widgets> $<TARGET_FILE:kl_shell_helpers>
  $<TARGET_FILE:kl_pages_home> $<TARGET_FILE:kl_shell> "-Wl,--no-whole-archive" kl_pages_home
  kl_shell)
add_dependencies(test_pages_home kl_widgets kl_shell_helpers kl_pages_home kl_shell)
