list(APPEND KL_LOOPBACK_SUITES app_launch_sync)
# The whole application, every module linked as in app.so, signed in to the local cloud
# through the host's cloud plugins: the launch sync as a user meets it in the window.
get_property(KL_APP_MODULES_FOR_TEST GLOBAL PROPERTY KL_APP_MODULES)
set(KL_APP_WHOLE_FOR_TEST "")
foreach(m ${KL_APP_MODULES_FOR_TEST})
  list(APPEND KL_APP_WHOLE_FOR_TEST "$<TARGET_FILE:${m}>")
endforeach()
kl_add_test(app_launch_sync
  SOURCES
    Pages/Root/app_launch_sync_test.cpp
    Controllers/Database/sync/sync_test_support.h
  DEPS kl_host_plugins PkgConfig::SQLITE3 Qt6::Network Qt6::Quick Qt6::Test)
target_include_directories(test_app_launch_sync PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
target_link_libraries(test_app_launch_sync PRIVATE
  "-Wl,--whole-archive" ${KL_APP_WHOLE_FOR_TEST} "-Wl,--no-whole-archive"
  ${KL_APP_MODULES_FOR_TEST})
add_dependencies(test_app_launch_sync ${KL_APP_MODULES_FOR_TEST})
