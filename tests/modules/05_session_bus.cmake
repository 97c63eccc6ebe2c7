# The session bus address set at start where none can be had (host/linux).
if(UNIX AND NOT APPLE)
  kl_add_test(session_bus
    SOURCES
      host/session_bus_test.cpp
      ${CMAKE_SOURCE_DIR}/host/linux/session_bus.cpp)
  target_include_directories(test_session_bus PRIVATE ${CMAKE_SOURCE_DIR}/host/linux)
endif()
