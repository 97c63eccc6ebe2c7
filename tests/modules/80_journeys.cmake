# Journeys through the whole application, every module linked as in app.so, signed in to the
# local cloud, with the Art-Net engine on loopback and a node of the test's own recording what
# reaches the wire (tests/support/whole_app.h). The engine binds the Art-Net port.
if(NOT KL_SKIP_PAGE_TESTS AND TARGET kl_host_plugins)
  list(APPEND KL_LOOPBACK_SUITES journeys)
  get_property(KL_APP_MODULES_FOR_JOURNEYS GLOBAL PROPERTY KL_APP_MODULES)
  set(KL_APP_WHOLE_FOR_JOURNEYS "")
  foreach(m ${KL_APP_MODULES_FOR_JOURNEYS})
    list(APPEND KL_APP_WHOLE_FOR_JOURNEYS "$<TARGET_FILE:${m}>")
  endforeach()
  kl_add_test(journeys
    SOURCES
      support/whole_app.h
      support/whole_app.cpp
      support/whole_app_test.cpp
      Journeys/wire_journeys_test.cpp
      Journeys/node_page_buttons_test.cpp
      Journeys/settings_journeys_test.cpp
    DEPS kl_host_plugins PkgConfig::SQLITE3 Qt6::Network Qt6::Quick Qt6::Test
    # A node page's buttons include requests that wait out the node's own time-outs.
    TIMEOUT 300)
  target_include_directories(test_journeys PRIVATE ${CMAKE_SOURCE_DIR}/host/plugins)
  target_link_libraries(test_journeys PRIVATE
    "-Wl,--whole-archive" ${KL_APP_WHOLE_FOR_JOURNEYS} "-Wl,--no-whole-archive"
    ${KL_APP_MODULES_FOR_JOURNEYS})
  add_dependencies(test_journeys ${KL_APP_MODULES_FOR_JOURNEYS})
endif()
