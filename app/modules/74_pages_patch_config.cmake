# The fixture configuration pages: configure one fixture (new copies or an edit), configure
# several at once, the RDM auto-patch, and the library fixture's own page; their node-port choices, routes and QML.
kl_add_module(pages_patch_config
  SOURCES
    Pages/PatchConfig/patch_config_page.h
    Pages/PatchConfig/patch_config_page.cpp
    Pages/PatchConfig/device_port_choices.h
    Pages/PatchConfig/device_port_choices.cpp
    Pages/PatchConfig/configure_fixture_page.h
    Pages/PatchConfig/configure_fixture_page.cpp
    Pages/PatchConfig/multi_configure_page.h
    Pages/PatchConfig/multi_configure_page.cpp
    Pages/PatchConfig/rdm_patch_page.h
    Pages/PatchConfig/rdm_patch_page.cpp
    Pages/PatchConfig/edit_parent_fixture_page.h
    Pages/PatchConfig/edit_parent_fixture_page.cpp
    Pages/PatchConfig/patch_config_routes.h
    Pages/PatchConfig/patch_config_routes.cpp
    Pages/PatchConfig/patch_config_registration.cpp
  DEPS kl_pages_profiles kl_patch_forms kl_rdm_network kl_rdm kl_network kl_artnet kl_widgets kl_shell_helpers
       kl_repos kl_model kl_core Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_patch_config "pages_patch_config_qml" PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/PatchConfig/NumberField.qml
    Pages/PatchConfig/ResultRow.qml
    Pages/PatchConfig/PrimaryButton.qml
    Pages/PatchConfig/FieldBackground.qml
    Pages/PatchConfig/ConfigureFixturePage.qml
    Pages/PatchConfig/MultiConfigureFixturePage.qml
    Pages/PatchConfig/RdmPatchPage.qml
    Pages/PatchConfig/EditParentFixturePage.qml
)
