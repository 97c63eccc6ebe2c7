# The patch pages: "Your Patches", the single patch page with its fixture and group lists, the
# group page, the add-fixture wizard and the patch map, their state holders, their routes and
# their QML.
kl_add_module(pages_patch
  SOURCES
    Pages/Patch/patch_list_page.h
    Pages/Patch/patch_list_page.cpp
    Pages/Patch/patch_map_page.h
    Pages/Patch/patch_map_page.cpp
    Pages/Patch/single_patch_page.h
    Pages/Patch/single_patch_page.cpp
    Pages/Patch/fixture_group_page.h
    Pages/Patch/fixture_group_page.cpp
    Pages/Patch/add_fixture_wizard.h
    Pages/Patch/add_fixture_wizard.cpp
    Pages/Patch/page_result_target.h
    Pages/Patch/patch_routes.h
    Pages/Patch/patch_routes.cpp
    Pages/Patch/patch_pages_registration.cpp
  DEPS kl_pages_show_queues kl_pages_timeline kl_patch_providers kl_patch_forms kl_pages_profiles kl_shell kl_sync_up kl_sync_down
       kl_show_actions kl_cloud kl_repos kl_shell_helpers kl_model kl_core Qt6::Gui Qt6::Qml
       Qt6::Quick
)
qt_add_resources(kl_pages_patch "pages_patch_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Patch/PatchButton.qml
    Pages/Patch/PatchListPage.qml
    Pages/Patch/PatchListRoute.qml
    Pages/Patch/PatchMapPage.qml
    Pages/Patch/PatchMapRoute.qml
    Pages/Patch/SinglePatchPage.qml
    Pages/Patch/SinglePatchRoute.qml
    Pages/Patch/FixtureGroupPage.qml
    Pages/Patch/AddFixtureWizard.qml
)
