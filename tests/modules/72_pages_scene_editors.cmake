list(APPEND KL_LOOPBACK_SUITES pages_scene_editors)
kl_add_test(pages_scene_editors
  SOURCES
    Controllers/Helpers/show_editing_support.h
    Pages/Show/scene_editors_test.cpp
  DEPS PkgConfig::SQLITE3 Qt6::Quick Qt6::QuickControls2 Qt6::Test Qt6::Network)
# The pages' QML types register themselves from static initialisers, as in app.so.
target_link_libraries(test_pages_scene_editors PRIVATE
  "-Wl,--whole-archive" $<TARGET_FILE:kl_pages_scene_editors> $<TARGET_FILE:kl_pages_timeline>
  $<TARGET_FILE:kl_widgets> "-Wl,--no-whole-archive" kl_pages_scene_editors kl_pages_timeline)
add_dependencies(test_pages_scene_editors kl_pages_scene_editors kl_pages_timeline kl_widgets)
