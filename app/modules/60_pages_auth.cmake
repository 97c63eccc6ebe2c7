# The sign-in page (route "login"): its state holder and its QML.
kl_add_module(pages_auth
  SOURCES
    Pages/Authorization/authorization_page.h
    Pages/Authorization/authorization_page.cpp
    Pages/Authorization/authorization_registration.cpp
  DEPS kl_cloud kl_shell kl_shell_helpers kl_widgets kl_model Qt6::Gui Qt6::Qml Qt6::Quick
)
qt_add_resources(kl_pages_auth "pages_auth_qml" PREFIX "/" BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES
    Pages/Authorization/AuthorizationPage.qml
)
