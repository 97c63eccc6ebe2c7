# The fixture profile pages: the profile list, the edit/view/clone page, the custom profile
# page with its templates step, the custom fixture page, their routes, and their QML.
kl_add_module(pages_profiles
  SOURCES
    Pages/Profiles/profile_page_base.h
    Pages/Profiles/profile_page_base.cpp
    Pages/Profiles/edit_profile_page.h
    Pages/Profiles/edit_profile_page.cpp
    Pages/Profiles/create_custom_profile_page.h
    Pages/Profiles/create_custom_profile_page.cpp
    Pages/Profiles/create_custom_fixture_page.h
    Pages/Profiles/create_custom_fixture_page.cpp
    Pages/Profiles/profile_list_page.h
    Pages/Profiles/profile_list_page.cpp
    Pages/Profiles/profile_routes.h
    Pages/Profiles/profile_routes.cpp
    Pages/Profiles/profiles_registration.cpp
  DEPS kl_profile_forms kl_shell kl_widgets kl_cloud kl_repos kl_model kl_shell_helpers kl_core
       Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_profiles "pages_profiles_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Profiles/FormCard.qml
    Pages/Profiles/ProfileBottomBar.qml
    Pages/Profiles/FixtureProfileChannelWizard.qml
    Pages/Profiles/CustomProfileChannelListTab.qml
    Pages/Profiles/CustomProfileTemplatesTab.qml
    Pages/Profiles/EditFixtureProfilePage.qml
    Pages/Profiles/CreateCustomProfilePage.qml
    Pages/Profiles/CreateCustomFixturePage.qml
    Pages/Profiles/ProfileList.qml
    Pages/Profiles/VerifiedBadge.qml
    Pages/Profiles/icons/verified.svg
    Pages/Profiles/icons/verified_purple.svg
)
