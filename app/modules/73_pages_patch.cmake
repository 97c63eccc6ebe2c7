# The patch pages: "Your Patches" and the patch map, their state holders and their QML.
kl_add_module(pages_patch
  SOURCES
    Pages/Patch/patch_list_page.h
    Pages/Patch/patch_list_page.cpp
    Pages/Patch/patch_map_page.h
    Pages/Patch/patch_map_page.cpp
    Pages/Patch/patch_pages_registration.cpp
  DEPS kl_patch_forms kl_shell_helpers kl_model kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_patch "pages_patch_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Patch/PatchListPage.qml
    Pages/Patch/PatchMapPage.qml
)
