# The scene editors: the frame every editor page puts around its body (name, hold time, saving
# as a frame or a preset), the session that opens an editor on its route's request, the sliders,
# colour and pan and tilt editors with their live preview on the editor layer of the DMX
# output, and the DMX value slider (routes "create-custom-frame", "create-color-frame",
# "create-pt-frame", "edit-sliders-frame", "edit-color-frame", "edit-graph-frame",
# "edit-preset").
kl_add_module(pages_scene_editors
  SOURCES
    Pages/Show/Building_Block_Forms/timeline_form_wrapper.h
    Pages/Show/Building_Block_Forms/timeline_form_wrapper.cpp
    Pages/Show/Building_Block_Forms/scene_editor_session.h
    Pages/Show/Building_Block_Forms/scene_editor_session.cpp
    Pages/Show/Building_Block_Forms/editor_preview.h
    Pages/Show/Building_Block_Forms/editor_preview.cpp
    Pages/Show/Building_Block_Forms/sliders_editor_body.h
    Pages/Show/Building_Block_Forms/sliders_editor_body.cpp
    Pages/Show/Building_Block_Forms/scene_editor_forms.h
    Pages/Show/Building_Block_Forms/scene_editor_forms.cpp
    Pages/Show/Building_Block_Forms/scene_editors_registration.cpp
    Views/Widgets/Timeline/dmx_slider.h
    Views/Widgets/Timeline/dmx_slider.cpp
  DEPS kl_pages_timeline kl_widgets kl_shell kl_show_providers kl_show_actions kl_show_editing
       kl_live_control kl_network kl_artnet kl_model_show kl_model kl_shell_helpers kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_scene_editors "pages_scene_editors_qml" PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Show/Building_Block_Forms/TimelineFormWrapper.qml
    Pages/Show/Building_Block_Forms/SlidersEditorRoute.qml
    Pages/Show/Building_Block_Forms/ColorEditorRoute.qml
    Pages/Show/Building_Block_Forms/GraphEditorRoute.qml
    Pages/Show/Building_Block_Forms/PresetEditorRoute.qml
    Pages/Show/Building_Block_Forms/SlidersTimelineForm.qml
    Pages/Show/Building_Block_Forms/SlidersEditorView.qml
    Pages/Show/Building_Block_Forms/ColorTimelineForm.qml
    Pages/Show/Building_Block_Forms/GraphTimelineForm.qml
    Views/Widgets/Timeline/DMXSlider.qml
)
