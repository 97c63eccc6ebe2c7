# The Qt Quick renderer chosen at start (host/linux).
if(UNIX AND NOT APPLE)
  kl_add_test(renderer_choice
    SOURCES
      host/renderer_choice_test.cpp
      ${CMAKE_SOURCE_DIR}/host/linux/renderer_choice.cpp
    DEPS Qt6::Quick Qt6::Gui)
  target_include_directories(test_renderer_choice PRIVATE ${CMAKE_SOURCE_DIR}/host/linux)
endif()
