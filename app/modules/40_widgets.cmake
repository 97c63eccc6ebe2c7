# Shared widgets and dialogs: colours, text styles, decorations, fonts and icons, the dialog
# helpers and bottom sheets, the entry pads, the DMX fader, the animation configurator, the
# fluid slider, the tab bar, the waveform view, the list, the colour palette grid, the flat
# background of wide lines and the migration modal.
kl_add_module(widgets
  SOURCES
    Views/widgets_registration.h
    Views/widgets_registration.cpp
    Views/widget_states_registration.cpp
    Views/Decorations/kl_colors.h
    Views/Decorations/kl_colors.cpp
    Views/Decorations/kl_text_styles.h
    Views/Decorations/kl_text_styles.cpp
    Views/Decorations/kl_decorations.h
    Views/Decorations/kl_decorations.cpp
    Views/Fonts/kl_fonts.h
    Views/Fonts/kl_fonts.cpp
    Views/Widgets/kl_dialogs.h
    Views/Widgets/kl_dialogs.cpp
    Views/Widgets/number_pad.h
    Views/Widgets/number_pad.cpp
    Views/Widgets/hex_pin_pads.h
    Views/Widgets/hex_pin_pads.cpp
    Views/Widgets/dmx_fader.h
    Views/Widgets/dmx_fader.cpp
    Views/Widgets/painters.h
    Views/Widgets/painters.cpp
    Views/Widgets/ez_animation_views.h
    Views/Widgets/ez_animation_views.cpp
    Views/Widgets/fluid_slider.h
    Views/Widgets/fluid_slider.cpp
    Views/Widgets/fancy_bottom_navigation.h
    Views/Widgets/fancy_bottom_navigation.cpp
    Views/Widgets/modified_list.h
    Views/Widgets/modified_list.cpp
    Views/Widgets/migration_modal.h
    Views/Widgets/migration_modal.cpp
    Views/Widgets/software_style_fixes.h
    Views/Widgets/software_style_fixes.cpp
  DEPS kl_model_show kl_shell_helpers Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Svg
)

qt_add_resources(kl_widgets "widgets_qml"
  PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Views/KLDialogButton.qml
    Views/KLDialogFrame.qml
    Views/KLActionDialog.qml
    Views/KLInfoDialog.qml
    Views/KLLoadingDialog.qml
    Views/KLMultipleActionDialog.qml
    Views/KLFreeformActionDialog.qml
    Views/KLListDialog.qml
    Views/KLBottomSheet.qml
    Views/PadHeader.qml
    Views/PadKey.qml
    Views/PadTextButton.qml
    Views/NumberPadBottomDrawer.qml
    Views/HexPadBottomDrawer.qml
    Views/PINPadBottomDrawer.qml
    Views/EffectsPanelDMXSlider.qml
    Views/KLAnimationConfigurationDialog.qml
    Views/EZAnimationConfigurator.qml
    Views/EZAnimationVisualizer.qml
    Views/TimelineAnimationVisualizer.qml
    Views/ModifiedFluidVerticalSlider.qml
    Views/ModifiedFancyBottomNavigation.qml
    Views/ShowWaveformView.qml
    Views/ModifiedList.qml
    Views/MigrationModal.qml
    Views/DesktopConstrained.qml
    Views/DesktopTopInset.qml
    Views/KLChoiceChip.qml
    Views/ColorPaletteGrid.qml
    Views/KLWhiteFormField.qml
    Views/KLThemedTextField.qml
    Views/KLAppBarTitle.qml
    Views/KLLineBackground.qml
    Views/assets/images/thumb-fader-colorless.png
    Views/assets/icons/arrow_back.svg
    Views/assets/icons/arrow_drop_down.svg
    Views/assets/icons/arrow_forward.svg
    Views/assets/icons/backspace_outlined.svg
    Views/assets/icons/check_circle.svg
    Views/assets/icons/close.svg
    Views/assets/icons/lightbulb.svg
    Views/assets/icons/lightbulb_outline.svg
    Views/assets/icons/miniconsole.svg
    Views/assets/icons/network.svg
    Views/assets/icons/protocols.svg
    Views/assets/icons/search.svg
    Views/assets/icons/save.svg
    Views/assets/icons/tools.svg
)

# The text face: Cantarell from the system's font package, copied at configure time.
set(KL_FONT_SRC_DIR /usr/share/fonts/opentype/cantarell)
set(KL_FONT_OUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/widgets_fonts/Views/assets/fonts)
set(KL_FONT_FILES Cantarell-Thin.otf Cantarell-Light.otf Cantarell-Regular.otf Cantarell-Bold.otf
                  Cantarell-ExtraBold.otf)
set(KL_FONT_RESOURCES "")
foreach(f ${KL_FONT_FILES})
  if(NOT EXISTS ${KL_FONT_SRC_DIR}/${f})
    message(FATAL_ERROR "Font ${KL_FONT_SRC_DIR}/${f} is missing: install the fonts-cantarell package")
  endif()
  file(COPY ${KL_FONT_SRC_DIR}/${f} DESTINATION ${KL_FONT_OUT_DIR})
  list(APPEND KL_FONT_RESOURCES ${KL_FONT_OUT_DIR}/${f})
endforeach()
qt_add_resources(kl_widgets "widgets_fonts"
  PREFIX "/"
  BASE ${CMAKE_CURRENT_BINARY_DIR}/widgets_fonts
  FILES ${KL_FONT_RESOURCES}
)
