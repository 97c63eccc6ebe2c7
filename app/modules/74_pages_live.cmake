# The live-control pages: the patch interaction page with its tabs and colour wheel (routes
# "patch-interaction", "patch-group-interaction", "patch-fixture-interaction") and the two
# keypad consoles ("new-miniconsole", "old-miniconsole"), their hosts and their QML.
kl_add_module(pages_live
  SOURCES
    Pages/Patch/Controls/patch_interaction_page.h
    Pages/Patch/Controls/patch_interaction_page.cpp
    Pages/Device_Configuration/miniconsole_pages.h
    Pages/Device_Configuration/miniconsole_pages.cpp
    Pages/live_pages_registration.cpp
  DEPS kl_pages_home kl_live_control kl_patch_forms kl_repos kl_widgets kl_shell_helpers kl_core Qt6::Gui Qt6::Qml
       Qt6::Quick
)
qt_add_resources(kl_pages_live "pages_live_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Patch/Controls/PatchInteractionPage.qml
    Pages/Patch/Controls/ColourWheel.qml
    Pages/Device_Configuration/MiniconsoleNewSubPage.qml
    Pages/Device_Configuration/MiniconsoleSubPage.qml
)
