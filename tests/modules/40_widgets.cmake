kl_add_test(widgets
  SOURCES
    Views/Widgets/number_pad_test.cpp
    Views/Widgets/kl_dialogs_test.cpp
    Views/Widgets/hex_pin_pads_test.cpp
    Views/Widgets/dmx_fader_test.cpp
    Views/Widgets/ez_animation_views_test.cpp
    Views/Widgets/small_widgets_test.cpp
    Views/Widgets/pads_touch_test.cpp
    Views/Widgets/software_style_test.cpp
    Views/Widgets/line_background_test.cpp
    Views/qml_test_support.h
    Views/gallery_test.cpp
  DEPS kl_widgets kl_model_show Qt6::Quick Qt6::Qml Qt6::QuickControls2 Qt6::Svg Qt6::Test
)
target_compile_definitions(test_widgets PRIVATE
  KL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  KL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
